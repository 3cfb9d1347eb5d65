// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_current.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "base/cp437.h"
#include "base/keys.h"
#include "base/text.h"
#include "core/status.h"
#include "platform/clock.h"
#include "platform/descriptor_wait.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "tables/table_model.h"

namespace sw7240 {

namespace {

// A terminal without a descriptor is asked for keys this often.
constexpr int64_t kKeyPollMs = 5;
// Enough for the key decoder to tell a lone Esc from the start of a sequence.
constexpr int64_t kKeySettleMs = 30;

// The printer's waits, with the keyboard and the clock watched: keys typed during a print
// are taken here, so none of them acts once the print is over.
class KeyWatch final : public PrinterWait {
 public:
  explicit KeyWatch(ProgramState& state) : state_(state) {}

  int64_t Now() noexcept override { return state_.clock().MonotonicMilliseconds(); }

  bool Wait(int fd, short events, int64_t until) noexcept override {
    try {
      for (;;) {
        if (!TakeKeys()) return false;
        const int64_t now = Now();
        if (now >= until) return true;
        const int keyboard = state_.terminal().InputDescriptor();
        int64_t timeout = until - now;
        if (keyboard < 0) timeout = std::min(timeout, kKeyPollMs);
        if (held_) timeout = std::min(timeout, kKeySettleMs);
        if (fd < 0 && keyboard < 0) {
          state_.clock().SleepMilliseconds(timeout);
          continue;
        }
        const DescriptorsReady ready =
            WaitForDescriptors(fd, events, keyboard, static_cast<int>(timeout));
        held_ = ready.keyboard;
        if (ready.descriptor) return TakeKeys();
      }
    } catch (...) {
      ending_ = std::current_exception();  // a hang-up or a termination signal
      return false;
    }
  }

  // After the print: the keys still on their way are taken too, then a Ctrl+C or a signal
  // that came during the print ends the program.
  void Finish() {
    if (!ending_ && !gaveUp_ && held_) {
      while (std::optional<std::string> key = state_.terminal().ReadKey(kKeySettleMs)) {
        if (*key == KeyCtrlC) throw EndProgram{0};
      }
    }
    if (ending_) std::rethrow_exception(ending_);
  }

  // After Esc the printer may wait again to take its job back: a further Esc ends that wait.
  bool Resume() noexcept override {
    if (ending_) return false;
    stopping_ = false;
    return true;
  }

  bool GaveUp() const { return gaveUp_; }
  // Ctrl+Z came: once the print is given up, the job stops.
  bool StopsJob() const { return stopsJob_; }

 private:
  // Takes the waiting keys; false once the print is to stop.
  bool TakeKeys() {
    if (ending_ || stopping_) return false;
    // Bytes that are only the start of a key (a lone Esc so far) stay in the key decoder:
    // the wait then looks again once it can tell.
    const int keyboard = state_.terminal().InputDescriptor();
    held_ = held_ || (keyboard >= 0 && WaitForDescriptors(-1, 0, keyboard, 0).keyboard);
    while (std::optional<std::string> key = state_.terminal().ReadKey(0)) {
      if (*key == KeyCtrlC) {
        ending_ = std::make_exception_ptr(EndProgram{0});
        return false;
      }
      if (*key == KeyEsc || *key == KeyCtrlZ) {
        gaveUp_ = stopping_ = true;
        stopsJob_ = *key == KeyCtrlZ;
        return false;
      }
    }
    return true;
  }

  ProgramState& state_;
  std::exception_ptr ending_;
  bool gaveUp_ = false;    // Esc came: the print was given up
  bool stopping_ = false;  // the wait under way is to end
  bool stopsJob_ = false;
  bool held_ = false;  // bytes came from the keyboard that were not yet a whole key
};

std::string PrintedLine(const std::string& screenLine) { return PlainLine(screenLine); }

// The job's title: the file's name without its drive and folders, upper-cased as the status
// line shows it, and the title that the table's first frame line carries in brackets
// ("BOAT.QLX - INT CHANNEL"), in UTF-8 as the screen shows them.
std::string JobTitle(const ProgramState& state) {
  std::string file = state.currentFileName;
  file.erase(0, file.find_last_of(":\\/") + 1);
  std::string title = UpperCased(file);
  if (state.screenLines.size() > 1) {
    const std::string frame = FrameTitle(state.screenLines[1]);
    if (!frame.empty()) title += " - " + frame;
  }
  return ShownUtf8FromCp437(title);
}

// The longest and widest print that any table screen makes: its lines, the closing empty
// one among them, and the widest frame line.
void SizeForEveryTable(const ProgramState& state, PrintJob& job) {
  job.pageLines = static_cast<int>(job.lines.size());
  for (const std::string& line : job.lines) {
    job.pageColumns = std::max(job.pageColumns, static_cast<int>(line.size()));
  }
  for (const ScreenDef& screen : state.tables.screens) {
    job.pageLines = std::max(job.pageLines, screen.headerLines + screen.rowCount + 2);
    for (const std::string& frame : screen.frameLines) {
      job.pageColumns = std::max(job.pageColumns, static_cast<int>(PrintedLine(frame).size()));
    }
  }
}

}  // namespace

int PrintCurrent(ProgramState& state) {
  state.lastError = 0;
  Printer* printer = state.platform.printer;
  if (printer == nullptr) {
    state.lastError = 68;
    return state.lastError;
  }
  PrintJob job;
  job.title = JobTitle(state);
  for (size_t i = 1; i < state.screenLines.size(); ++i) {
    job.lines.push_back(PrintedLine(state.screenLines[i]));
  }
  job.lines.emplace_back();
  SizeForEveryTable(state, job);

  ShowStatus(state, "Printing...");
  state.terminal().Present(state.screen);
  KeyWatch watch(state);
  const PrintOutcome outcome = printer->Print(job, watch);
  watch.Finish();
  if (!outcome.notice.empty()) state.notices.push_back(outcome.notice);
  state.lastError = watch.GaveUp() && outcome.detail.empty() ? 0 : outcome.error;
  state.errorDetail = state.lastError != 0 ? outcome.detail : std::string();
  if (watch.StopsJob()) state.terminal().StopJob();
  return state.lastError;
}

}  // namespace sw7240
