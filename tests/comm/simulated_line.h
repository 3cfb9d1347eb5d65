// SPDX-License-Identifier: GPL-3.0-or-later
// A clone line in the test's own process and time: whatever the program sends reaches the far
// end (the simulated radio, or a scripted answer) at once, and what comes back arrives a byte
// at a time at 4800 baud on the (fake) clock; a wait lets the clock run on to the byte that
// completes it, or by the whole wait when nothing is coming.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "sim/radio_simulator.h"

namespace sw7240::test {

struct LineScript {
  size_t readLimit = SIZE_MAX;  // bytes the line hands over per receive, however many wait
  int failSendNumber = 0;       // this send (from 1) fails with a device error
  std::string injected;         // bytes waiting on the line before anything was sent
  // Instead of the radio: the line echoes (when `echo`) and, after the first send, carries
  // these bytes.
  std::optional<std::string> answer;
  bool echo = true;
  // Called after each read with the total of bytes read so far (to type a key mid-way).
  std::function<void(size_t)> afterRead;
};

class SimulatedLine final : public Line {
 public:
  static constexpr double kByteMs = 10.0 * 1000 / 4800;

  SimulatedLine(RadioSimulator& radio, Clock& clock, const LineScript& script, std::string& sentLog)
      : radio_(radio), clock_(clock), script_(script), sent_(sentLog) {
    for (const char c : script.injected) Arrive(c, 0);
  }

  LineResult Send(std::string_view bytes, int) override {
    ++sends_;
    if (sends_ == script_.failSendNumber) return {LineStatus::kFailed, 57, "Input/output error"};
    sent_.append(bytes);
    const double now = static_cast<double>(clock_.MonotonicMilliseconds());
    double at = std::max(now, last_);
    auto carry = [&](std::string_view back) {
      for (const char c : back) Arrive(c, at += kByteMs);
    };
    if (!script_.answer) {
      carry(radio_.Receive(bytes));
    } else {
      if (script_.echo) carry(bytes);
      if (sends_ == 1) carry(*script_.answer);
    }
    return {};
  }

  LineResult Receive(std::string& out, size_t want, size_t max, int timeoutMs,
                     int wakeFd) override {
    ++receives;
    const size_t limit = std::min(max, script_.readLimit);
    const int64_t start = clock_.MonotonicMilliseconds();
    size_t got = Take(out, limit, static_cast<double>(start));
    if (got >= want || (got > 0 && got == script_.readLimit)) return {};
    pollfd wake{wakeFd, POLLIN, 0};
    if (wakeFd >= 0 && poll(&wake, 1, 0) > 0) return LineResultOf(LineStatus::kWoken);
    if (pending_.empty() && HungUp()) return {LineStatus::kClosed, 57, ""};
    // Sleep until the byte that completes what was asked for arrives, or the time is up.
    const size_t missing = std::min(want, limit) - got;
    const double deadline = static_cast<double>(start + timeoutMs);
    double until = deadline;
    if (missing <= pending_.size()) until = std::min(deadline, times_[missing - 1]);
    clock_.SleepMilliseconds(static_cast<int64_t>(std::ceil(until)) - start);
    got += Take(out, limit - got, until);
    if (got >= want || (got > 0 && got == script_.readLimit)) return {};
    if (pending_.empty() && HungUp()) return {LineStatus::kClosed, 57, ""};
    return LineResultOf(LineStatus::kTimedOut);
  }

  int receives = 0;

 private:
  bool HungUp() const { return !script_.answer && radio_.HungUp(); }
  void Arrive(char c, double at) {
    pending_.push_back(c);
    times_.push_back(at);
    last_ = at;
  }
  // Hands over the bytes that have arrived by `now`, at most `max`.
  size_t Take(std::string& out, size_t max, double now) {
    size_t n = 0;
    while (n < max && n < pending_.size() && times_[n] <= now) ++n;
    out.append(pending_, 0, n);
    pending_.erase(0, n);
    times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(n));
    read_ += n;
    if (script_.afterRead && n > 0) script_.afterRead(read_);
    return n;
  }

  RadioSimulator& radio_;
  Clock& clock_;
  LineScript script_;
  std::string pending_;        // bytes on their way, each with the time it arrives
  std::vector<double> times_;  // milliseconds on the clock
  double last_ = 0;
  std::string& sent_;
  size_t read_ = 0;
  int sends_ = 0;
};

// Ports that hand out simulated lines and remember what was asked and sent. COMn is named
// "/dev/simN".
class SimulatedPorts final : public SerialPorts {
 public:
  SimulatedPorts(RadioSimulator& radio, Clock& clock) : radio_(radio), clock_(clock) {}
  std::string PortName(int port) const override { return "/dev/sim" + std::to_string(port); }
  LineOpen Open(const std::string& name, int speed, int) override {
    opened = name;
    openedSpeed = speed;
    LineOpen result;
    if (openError != 0) {
      result.error = openError;
      result.reason = name + ": no such device";
      return result;
    }
    result.line = std::make_unique<SimulatedLine>(radio_, clock_, script, sent);
    return result;
  }

  LineScript script;
  int openError = 0;
  std::string opened;
  int openedSpeed = 0;
  std::string sent;  // every byte the program sent

 private:
  RadioSimulator& radio_;
  Clock& clock_;
};

}  // namespace sw7240::test
