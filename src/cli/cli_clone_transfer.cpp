// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_clone_transfer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/clock.h"
#include "platform/line_trace.h"
#include "platform/serial_port.h"
#include "platform/stop_signals.h"

namespace sw7240 {

namespace {

constexpr int kBarWidth = 20;

// The blocks of the slowest radio still at work; -1 when none is.
int SlowestBlocks(const std::vector<RadioProgress>& radios) {
  // Radios still waiting count with the blocks they have, normally 0, so the slowest stays at 0
  // until every unfinished radio has moved on. Finished radios are left out, or a failed one would
  // hold the figure down to the end.
  int slowest = -1;
  for (const RadioProgress& radio : radios) {
    if (radio.state == RadioProgress::kDone || radio.state == RadioProgress::kFailed) continue;
    slowest = slowest < 0 ? radio.blocks : std::min(slowest, radio.blocks);
  }
  return slowest;
}

}  // namespace

// The result is dropped: the call is made here so that the descriptor is asked for before any
// transfer thread needs it.
CliStop::CliStop(StopSignals* stops) : stops_(stops) {
  if (stops_ != nullptr) stops_->Descriptor();
}

// A stop that Take reports is remembered in seen_, so whichever thread sees it first, every later
// call from any radio answers true.
bool CliStop::Asked() {
  if (stops_ == nullptr) return false;
  std::lock_guard lock(mutex_);
  if (stops_->Take()) seen_ = true;
  return seen_;
}

int CliStop::Descriptor() const { return stops_ ? stops_->Descriptor() : -1; }

// The token keeps a pointer to this object in its callback, so the CliStop must outlive it.
CancelToken CliStop::Token() {
  return CancelToken(Descriptor(), [this](CancelToken& token) {
    if (Asked()) token.Cancel();
  });
}

ProgressBoard::ProgressBoard(const CliStreams& streams, std::string title,
                             std::vector<std::string> devices, int stages, Clock& clock)
    : streams_(streams),
      title_(std::move(title)),
      devices_(std::move(devices)),
      stages_(stages),
      clock_(clock),
      radios_(devices_.size()),
      startMs_(clock.MonotonicMilliseconds()) {}

void ProgressBoard::Update(size_t index, int stage, const CloneProgress& progress) {
  if (!streams_.errIsTerminal) return;
  std::lock_guard lock(mutex_);
  radios_[index].state = RadioProgress::kRunning;
  // Blocks add up over the stages: block 25 of 100 in stage 1 of 3 shows as 125 of 300. This takes
  // each stage to have the same number of blocks.
  radios_[index].blocks = stage * progress.blockCount + progress.block;
  total_ = stages_ * progress.blockCount;
  DrawLocked(false);
}

void ProgressBoard::Finish(size_t index, bool succeeded) {
  if (!streams_.errIsTerminal) return;
  std::lock_guard lock(mutex_);
  radios_[index].state = succeeded ? RadioProgress::kDone : RadioProgress::kFailed;
  // Drawn at once, without the redraw interval, as no later update may come to show the final
  // state.
  DrawLocked(true);
}

void ProgressBoard::Say(const std::string& text) {
  std::lock_guard lock(mutex_);
  // The functions ending in Locked expect the caller to hold mutex_, which cannot be locked twice
  // by one thread. With the line cleared, the next update draws it again without waiting for the
  // interval.
  ClearLocked();
  streams_.err << text << "\n" << std::flush;
}

void ProgressBoard::Clear() {
  std::lock_guard lock(mutex_);
  ClearLocked();
}

void ProgressBoard::DrawLocked(bool now) {
  const int64_t nowMs = clock_.MonotonicMilliseconds();
  if (!now && shown_ && nowMs - drawnMs_ < kRedrawMs) return;
  drawnMs_ = nowMs;
  const int least = SlowestBlocks(radios_);
  const double elapsed = static_cast<double>(nowMs - startMs_) / 1000;
  // The slowest radio sets the estimate: 100 of 300 blocks after 30 s leaves 30 / 100 * 200 = 60
  // s. With no block done, or no radio at work, it is -1 and no time is shown; this also avoids
  // dividing by zero.
  const double left = least > 0 ? elapsed / least * (total_ - least) : -1;
  const int columns = streams_.errColumns ? streams_.errColumns() : 80;
  // The carriage return overwrites the old line in place, and the escape sequence erases what a
  // longer one would leave at its end.
  streams_.err << "\r" << ProgressLine(title_, devices_, radios_, total_, left, columns) << "\x1b[K"
               << std::flush;
  shown_ = true;
}

void ProgressBoard::ClearLocked() {
  if (shown_) streams_.err << "\r\x1b[K" << std::flush;
  shown_ = false;
}

Transfer RunTransfer(const CloneRun& run, CloneMode mode, const std::string& port,
                     const MemoryImage& image, size_t index, int stage) {
  CliSession& session = run.session;
  Transfer transfer;
  // The transfer works on its own copy of the image, so what a Clone In does not receive keeps the
  // caller's bytes; CloneOut's read-back depends on this.
  transfer.image = image;
  SerialPorts* ports = session.platform.serial;
  if (ports == nullptr) {
    transfer.reason = port + ": no serial ports";
    return transfer;
  }
  CancelToken connecting = run.stop.Token();
  LineOpen open = ports->Open(port, session.state.serialLineSpeed, connecting.Descriptor());
  // A stop may arrive just as the line opens; the open line is then closed on return, before the
  // clone engine has used it.
  if (open.stopped || (open.line && connecting.Cancelled())) {
    transfer.outcome = CloneOutcome::kStopped;
    transfer.reason = "stopped while connecting";
    return transfer;
  }
  if (!open.line) {
    transfer.reason = open.reason.empty() ? port + ": cannot be opened" : open.reason;
    transfer.portMayExplain = true;
    if (run.trace) run.trace->Note(port, "not opened: " + transfer.reason);
    return transfer;
  }
  if (run.trace) open.line = TracedLine(std::move(open.line), *run.trace, port);
  CancelToken cancel = run.stop.Token();
  CloneJob job;
  job.mode = mode;
  job.model = session.state.modelCode + session.state.modelVersion;
  int sending = 0;  // the block a Clone Out sent last
  const CloneResult result = RunClone(
      job, *open.line, *session.platform.clock, transfer.image, cancel,
      [&](const CloneProgress& progress) {
        // Only a Clone Out sets this, so failedBlock stays 0 for a failed Clone In, and CloneOut
        // reads a value above 0 as a radio that was partly written.
        if (mode == CloneMode::kOut) sending = progress.block;
        if (progress.finishing && run.stop.FirstNotice()) {
          run.board.Say("sw7240: a Clone Out cannot be interrupted; it ends in a few seconds");
        }
        run.board.Update(index, stage, progress);
      });
  // Closed as soon as the engine is done; a later stage for the same radio opens the port anew.
  open.line.reset();
  transfer.outcome = result.outcome;
  transfer.reason = result.reason;
  transfer.portMayExplain = result.silentLine;
  if (!transfer.Done()) transfer.failedBlock = sending;
  // The engine can report such an end without calling it a failure, so the outcome is overridden
  // here. Otherwise Done() could hold for a partial memory, and it would be saved as the radio's
  // own.
  if (mode == CloneMode::kIn && result.EndedEarly()) {
    // What did not arrive is not the radio's memory.
    transfer.outcome = CloneOutcome::kFailed;
    transfer.reason =
        "the radio ended the transfer after " + BlocksText(result.blocks, result.blockCount);
  }
  return transfer;
}

std::string ProgressLine(const std::string& title, const std::vector<std::string>& devices,
                         const std::vector<RadioProgress>& radios, int total, double secondsLeft,
                         int columns) {
  const size_t width = static_cast<size_t>(std::max(columns - 1, 1));  // the last column wraps
  const std::string left =
      secondsLeft >= 0 ? std::to_string(static_cast<int>(std::ceil(secondsLeft))) + " s left" : "";
  std::vector<std::string> lines;  // from the fullest to the shortest
  if (radios.size() == 1) {
    const int done = radios[0].blocks;
    // With 125 of 300 blocks, 20 * 125 / 300 gives 8 of the 20 marks, rounded down. The total is 0
    // until the first progress arrives, hence the divisor of at least 1.
    const int filled = kBarWidth * std::clamp(done, 0, total) / std::max(total, 1);
    const std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') +
                            std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] ";
    const std::string count = std::to_string(done) + "/" + std::to_string(total);
    const std::string time = left.empty() ? "" : ", " + left;
    lines = {title + " " + devices[0] + " " + bar + count + time, title + " " + bar + count + time,
             bar + count + time, count + time};
  } else {
    int counts[4] = {};
    // The state serves as the index, so the array needs one place for each value of
    // RadioProgress::State.
    for (const RadioProgress& radio : radios) ++counts[radio.state];
    const int slowest = SlowestBlocks(radios);
    const auto n = [&counts](RadioProgress::State state) { return std::to_string(counts[state]); };
    const std::string states = n(RadioProgress::kWaiting) + " waiting, " +
                               n(RadioProgress::kRunning) + " running, " + n(RadioProgress::kDone) +
                               " done, " + n(RadioProgress::kFailed) + " failed";
    const std::string shorter = n(RadioProgress::kWaiting) + " wait, " +
                                n(RadioProgress::kRunning) + " run, " + n(RadioProgress::kDone) +
                                " done, " + n(RadioProgress::kFailed) + " fail";
    const std::string brief = n(RadioProgress::kWaiting) + "w " + n(RadioProgress::kRunning) +
                              "r " + n(RadioProgress::kDone) + "d " + n(RadioProgress::kFailed) +
                              "f";
    std::string tail;
    std::string shortTail;
    if (slowest >= 0) {
      const std::string blocks = std::to_string(slowest) + "/" + std::to_string(total);
      tail = "; slowest " + blocks + (left.empty() ? "" : ", " + left);
      shortTail = " " + blocks + (left.empty() ? "" : " " + left);
    }
    const std::string fleet = std::to_string(radios.size()) + " radios: ";
    // Without block figures to follow, the states must not end in a stray semicolon.
    const std::string semicolon = shortTail.empty() ? "" : ";";
    lines = {title + " " + fleet + states + tail,
             fleet + states + tail,
             states + tail,
             states + semicolon + shortTail,
             shorter + semicolon + shortTail,
             brief + shortTail,
             brief};
  }
  // The first line that fits wins, so the order above decides what is given up first as the
  // terminal narrows: the title, then the device or the fleet's size, then the longer wording. On
  // 80 columns a line may have 79 characters. If none fits, the shortest is cut off.
  for (const std::string& line : lines) {
    if (line.size() <= width) return line;
  }
  return lines.back().substr(0, width);
}

}  // namespace sw7240
