// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted platform objects for running the real program logic in tests.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/state.h"
#include "platform/clock.h"
#include "platform/command_shell.h"
#include "platform/dos_files.h"
#include "platform/printer.h"
#include "platform/serial_port.h"
#include "platform/terminal.h"

namespace sw7240::test {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded {};

// Keys arrive only while the program waits for one, as a user types after the screen
// settles; nothing is typed ahead unless queued with TypeAhead.
class FakeTerminal final : public Terminal {
 public:
  explicit FakeTerminal(bool color = true) : color_(color) {}
  void Script(std::vector<std::string> keys) {
    for (auto& k : keys) script_.push_back(std::move(k));
  }
  void TypeAhead(std::string key) { ahead_.push_back(std::move(key)); }
  // At this point of the script the terminal answers late, and its colour support becomes
  // `color`: the waiting ReadKey returns nullopt once.
  void AnswerLate(bool color) { script_.push_back(std::string(kLateAnswer) + (color ? "1" : "0")); }

  void Present(const VirtualScreen&) override {
    ++presents_;
    if (onPresent) onPresent();
  }
  std::optional<std::string> ReadKey(int timeoutMs) override {
    if (!ahead_.empty()) {
      std::string k = ahead_.front();
      ahead_.pop_front();
      return k;
    }
    if (timeoutMs >= 0) return std::nullopt;
    if (script_.empty()) throw ScriptEnded{};
    std::string k = script_.front();
    script_.pop_front();
    if (k.starts_with(kLateAnswer)) {
      color_ = k.back() == '1';
      return std::nullopt;
    }
    return k;
  }
  bool SupportsColor() const override { return color_; }
  void Suspend() override { events.push_back("suspend"); }
  void Resume() override { events.push_back("resume"); }
  void StopJob() override { events.push_back("stop job"); }
  // Suspend, Resume and StopJob, in order.
  std::vector<std::string> events;
  // Called at every Present: what the terminal would show before each key is read.
  std::function<void()> onPresent;
  size_t KeysLeft() const { return script_.size(); }
  int presents() const { return presents_; }

 private:
  static constexpr std::string_view kLateAnswer =
      "\xFF"
      "late answer ";
  bool color_;
  std::deque<std::string> script_;
  std::deque<std::string> ahead_;
  int presents_ = 0;
};

// Advances by `step` seconds at every reading, so waits on it always end.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(double start = 1000.25, double step = 0.01) : now_(start), step_(step) {}
  double TimeOfDaySeconds() override {
    now_ += step_;
    return now_;
  }
  int64_t MonotonicMilliseconds() override { return static_cast<int64_t>(now_ * 1000); }
  void SleepMilliseconds(int64_t ms) override { now_ += static_cast<double>(ms) / 1000.0; }
  // The day is 2024-05-01 (UTC); the time of day is the clock's.
  int64_t UnixSeconds() override { return kDay + static_cast<int64_t>(now_); }
  void Advance(double seconds) { now_ += seconds; }

 private:
  static constexpr int64_t kDay = 1714521600;
  double now_;
  double step_;
};

// Records every job; fails with `error` at line `failAt` (1-based, counting every line of a
// job) or at the start of the job when failAt is 0. With StallAt it waits at that line as a
// printer that takes nothing: until the bound (24) or until the user stops the print.
class FakePrinter final : public Printer {
 public:
  void FailAt(int line, int error) {
    failAt_ = line;
    error_ = error;
  }
  void StallAt(int line) { stallAt_ = line; }
  PrintOutcome Print(const PrintJob& job, PrinterWait& wait) override {
    ++jobs;
    titles.push_back(job.title);
    pageSizes.emplace_back(job.pageLines, job.pageColumns);
    if (during) during();
    if (error_ != 0 && failAt_ == 0) {
      PrintOutcome failed(error_);
      failed.detail = detail;
      failed.notice = notice;
      return failed;
    }
    int number = 0;
    for (const std::string& line : job.lines) {
      if (++number == stallAt_) {
        const int64_t deadline = wait.Now() + kPrinterTimeoutMs;
        while (wait.Now() < deadline) {
          if (!wait.Wait(-1, 0, deadline)) {
            ++stops;
            return 24;  // what a stopped back end returns means nothing
          }
        }
        return 24;
      }
      if (error_ != 0 && number == failAt_) return error_;
      lines.push_back(line);
    }
    return 0;
  }
  std::vector<std::string> lines;
  std::vector<std::string> titles;
  std::vector<std::pair<int, int>> pageSizes;  // lines, columns
  std::function<void()> during;                // runs as each job starts
  std::string detail;                          // with a failure at the start of the job
  std::string notice;
  int jobs = 0;
  int stops = 0;

 private:
  int failAt_ = -1;
  int error_ = 0;
  int stallAt_ = 0;
};

// The wait a printer back end is given in tests of the back ends themselves: on the real clock
// and the real descriptor, or with `fastForwardMs` a clock of its own that moves that far at
// every wait after a brief real look at the descriptor, so a bound of seconds passes at once.
// The print is stopped at wait number `stopAt` (0: never), as by Esc.
class TestPrinterWait final : public PrinterWait {
 public:
  explicit TestPrinterWait(int64_t fastForwardMs = 0, int stopAt = 0)
      : fastForwardMs_(fastForwardMs), stopAt_(stopAt) {}
  int64_t Now() noexcept override {
    return fastForwardMs_ > 0 ? now_ : clock_.MonotonicMilliseconds();
  }
  bool Wait(int fd, short events, int64_t until) noexcept override {
    ++waits;
    if (stopAt_ != 0 && waits >= stopAt_) return false;
    const int64_t now = Now();
    const int64_t timeout = fastForwardMs_ > 0 ? 10 : std::max<int64_t>(0, until - now);
    pollfd p{fd, events, 0};
    if (fd >= 0) {
      ::poll(&p, 1, static_cast<int>(timeout));
    } else {
      clock_.SleepMilliseconds(timeout);
    }
    if (fastForwardMs_ > 0) now_ = std::min(until, now + fastForwardMs_);
    return true;
  }
  int waits = 0;

 private:
  SystemClock clock_;
  int64_t fastForwardMs_;
  int stopAt_;
  int64_t now_ = 0;
};

// Records the directories it was run in; `during` runs in place of the interpreter.
class FakeCommandShell final : public CommandShell {
 public:
  void Run(const std::string& directory) override {
    directories.push_back(directory);
    if (during) during();
  }
  std::vector<std::string> directories;
  std::function<void()> during;
};

// A program state over a fake terminal and clock.
struct Harness {
  explicit Harness(bool color = true) : terminal(color), state(MakePlatform()) {}
  Platform MakePlatform() {
    Platform p;
    p.terminal = &terminal;
    p.clock = &clock;
    return p;
  }
  // Gives the program a DOS file layer, for example over a temporary folder.
  DosFiles& UseFiles(const std::string& driveMap, const std::string& workingDirectory) {
    files.emplace(driveMap, workingDirectory);
    state.platform.files = &*files;
    return *files;
  }
  FakeTerminal terminal;
  FakeClock clock;
  ProgramState state;
  std::optional<DosFiles> files;
};

// An environment in which SW7240_STATE names `folder` and nothing else is set: a state folder
// of the test's own.
inline EnvironmentLookup StateEnvironment(std::string folder) {
  return [folder = std::move(folder)](const char* name) -> const char* {
    return std::string(name) == "SW7240_STATE" ? folder.c_str() : nullptr;
  };
}

// Text of a screen row, columns first to last.
inline std::string Row(const ProgramState& state, int row, int first = 1, int last = 80) {
  return state.screen.RowText(row, first, last);
}

}  // namespace sw7240::test
