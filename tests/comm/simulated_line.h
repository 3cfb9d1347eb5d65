// SPDX-License-Identifier: GPL-3.0-or-later
// A clone line in the test's own process and time: whatever the program writes reaches the
// far end (the simulated radio, or a scripted answer) at once and its reply waits on the
// line; a wait with nothing waiting lets the (fake) clock run on by the whole wait.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_port.h"
#include "sim/radio_simulator.h"
#include "support/fakes.h"

namespace sw7240::test {

struct LineScript {
  size_t writeLimit = SIZE_MAX;        // bytes the port takes per write
  bool refuseEveryOtherWrite = false;  // every second write finds the port full
  int failWriteNumber = 0;             // this write (from 1) fails with a device error
  std::string injected;                // bytes waiting on the line before anything was sent
  // Instead of the radio: the line echoes (when `echo`) and, after the first write, carries
  // these bytes.
  std::optional<std::string> answer;
  bool echo = true;
  // Called after each read with the total of bytes read so far (to type a key mid-way).
  std::function<void(size_t)> afterRead;
};

class SimulatedLine final : public SerialLine {
 public:
  SimulatedLine(RadioSimulator& radio, Clock& clock, const LineScript& script, std::string& sentLog)
      : radio_(radio), clock_(clock), script_(script), waiting_(script.injected), sent_(sentLog) {}

  SerialIo Read(std::string& out, size_t max) override {
    const size_t n = std::min(max, waiting_.size());
    out.append(waiting_, 0, n);
    waiting_.erase(0, n);
    read_ += n;
    if (script_.afterRead && n > 0) script_.afterRead(read_);
    if (n == 0 && HungUp()) return {0, 57};
    return {n, 0};
  }

  SerialIo Write(const char* data, size_t size) override {
    ++writes_;
    if (writes_ == script_.failWriteNumber) return {0, 57};
    if (script_.refuseEveryOtherWrite && writes_ % 2 == 0) return {0, 0};
    const size_t n = std::min(size, script_.writeLimit);
    const std::string_view bytes(data, n);
    sent_.append(bytes);
    if (!script_.answer) {
      waiting_ += radio_.Receive(bytes);
    } else {
      if (script_.echo) waiting_.append(bytes);
      if (writes_ == 1) waiting_ += *script_.answer;
    }
    return {n, 0};
  }

  SerialIo Wait(int, bool, int timeoutMs, LineEvents& events) override {
    events = {};
    if (!waiting_.empty()) {
      events.readable = true;
    } else if (HungUp()) {
      events.hangup = true;
    } else {
      clock_.SleepMilliseconds(timeoutMs);
    }
    return {};
  }

 private:
  bool HungUp() const { return !script_.answer && radio_.HungUp(); }

  RadioSimulator& radio_;
  Clock& clock_;
  LineScript script_;
  std::string waiting_;
  std::string& sent_;
  size_t read_ = 0;
  int writes_ = 0;
};

// Ports that hand out simulated lines and remember what was asked and sent.
class SimulatedPorts final : public SerialPorts {
 public:
  SimulatedPorts(RadioSimulator& radio, FakeClock& clock) : radio_(radio), clock_(clock) {}
  SerialOpen Open(int port, int speed) override {
    openedPort = port;
    openedSpeed = speed;
    SerialOpen result;
    if (openError != 0) {
      result.error = openError;
      return result;
    }
    result.line = std::make_unique<SimulatedLine>(radio_, clock_, script, sent);
    return result;
  }

  LineScript script;
  int openError = 0;
  int openedPort = 0;
  int openedSpeed = 0;
  std::string sent;  // every byte the program wrote

 private:
  RadioSimulator& radio_;
  FakeClock& clock_;
};

}  // namespace sw7240::test
