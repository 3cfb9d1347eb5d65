// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_clone_transfer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/keys.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/terminal.h"

namespace sw7240 {

namespace {

constexpr int kBarWidth = 20;

// The terminal of one transfer: no screen, Esc once the user asked to stop.
class CloneTerminal final : public Terminal {
 public:
  CloneTerminal(Interrupts& interrupts, ProgressBoard& board, int mode)
      : interrupts_(interrupts), board_(board), mode_(mode) {}

  void Present(const VirtualScreen&) override {}
  std::optional<std::string> ReadKey(int) override {
    if (!interrupts_.Poll()) return std::nullopt;
    if (mode_ == kCloneOut && interrupts_.FirstNotice()) {
      board_.Say("sw7240: a Clone Out cannot be interrupted; it ends in a few seconds");
    }
    return std::string(KeyEsc);
  }
  bool SupportsColor() const override { return false; }
  int InputDescriptor() const override { return interrupts_.Descriptor(); }

 private:
  Interrupts& interrupts_;
  ProgressBoard& board_;
  const int mode_;
};

// What the line did during one transfer, for telling why it failed.
struct LineWatch {
  size_t bytesRead = 0;
  int64_t lastByteMs = 0;
  bool hungUp = false;
};

// A line that passes everything through and keeps a LineWatch.
class WatchedLine final : public SerialLine {
 public:
  WatchedLine(std::unique_ptr<SerialLine> line, Clock& clock, LineWatch& watch)
      : line_(std::move(line)), clock_(clock), watch_(watch) {}
  SerialIo Read(std::string& out, size_t max) override {
    const size_t before = out.size();
    const SerialIo io = line_->Read(out, max);
    if (out.size() > before) {
      watch_.bytesRead += out.size() - before;
      watch_.lastByteMs = clock_.MonotonicMilliseconds();
    }
    if (io.error != 0) watch_.hungUp = true;
    return io;
  }
  SerialIo Write(const char* data, size_t size) override { return line_->Write(data, size); }
  SerialIo Wait(int keyboardFd, bool wantWrite, int timeoutMs, LineEvents& events) override {
    const SerialIo io = line_->Wait(keyboardFd, wantWrite, timeoutMs, events);
    if (io.error != 0 || (events.hangup && !events.readable)) watch_.hungUp = true;
    return io;
  }

 private:
  std::unique_ptr<SerialLine> line_;
  Clock& clock_;
  LineWatch& watch_;
};

// Every port number opens the one device; the reason of a failed open is kept and the line
// watched.
class DevicePorts final : public SerialPorts {
 public:
  DevicePorts(const Platform& platform, std::string device, LineWatch& watch)
      : platform_(platform), device_(std::move(device)), watch_(watch) {}
  SerialOpen Open(int, int speed) override {
    SerialOpen open =
        platform_.serial ? platform_.serial->OpenDevice(device_, speed) : SerialOpen{};
    if (!open.line) {
      reason_ = open.reason.empty() ? device_ + ": cannot be opened" : open.reason;
      return open;
    }
    open.line = std::make_unique<WatchedLine>(std::move(open.line), *platform_.clock, watch_);
    return open;
  }
  const std::string& Reason() const { return reason_; }

 private:
  const Platform& platform_;
  std::string device_;
  LineWatch& watch_;
  std::string reason_;
};

}  // namespace

bool Interrupts::Poll() {
  std::lock_guard lock(mutex_);
  // Everything waiting is taken, or a second Ctrl+C would wake every wait of a transfer.
  pollfd waiting{fd_, POLLIN, 0};
  while (fd_ >= 0 && poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0) {
    seen_ = true;
    char buffer[256];
    if (read(fd_, buffer, sizeof buffer) <= 0) break;
  }
  return seen_;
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
  radios_[index].blocks = stage * progress.blockCount + progress.block;
  total_ = stages_ * progress.blockCount;
  DrawLocked(false);
}

void ProgressBoard::Finish(size_t index, bool succeeded) {
  if (!streams_.errIsTerminal) return;
  std::lock_guard lock(mutex_);
  radios_[index].state = succeeded ? RadioProgress::kDone : RadioProgress::kFailed;
  DrawLocked(true);
}

void ProgressBoard::Say(const std::string& text) {
  std::lock_guard lock(mutex_);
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
  int least = -1;
  for (const RadioProgress& radio : radios_) {
    if (radio.state == RadioProgress::kDone || radio.state == RadioProgress::kFailed) continue;
    least = least < 0 ? radio.blocks : std::min(least, radio.blocks);
  }
  const double elapsed = static_cast<double>(nowMs - startMs_) / 1000;
  const double left = least > 0 ? elapsed / least * (total_ - least) : -1;
  const int columns = streams_.errColumns ? streams_.errColumns() : 80;
  streams_.err << "\r" << ProgressLine(title_, devices_, radios_, total_, left, columns) << "\x1b[K"
               << std::flush;
  shown_ = true;
}

void ProgressBoard::ClearLocked() {
  if (shown_) streams_.err << "\r\x1b[K" << std::flush;
  shown_ = false;
}

std::string BlocksText(int blocks, int total) {
  return "block " + std::to_string(blocks) + " of " + std::to_string(total);
}

Transfer RunTransfer(CliSession& session, int mode, const std::string& device,
                     const MemoryImage& image, Interrupts& interrupts, ProgressBoard& board,
                     size_t index, int stage) {
  CloneTerminal terminal(interrupts, board, mode);
  LineWatch watch;
  DevicePorts ports(session.platform, device, watch);
  Platform platform;
  platform.terminal = &terminal;
  platform.clock = session.platform.clock;
  platform.serial = &ports;
  ProgramState state(platform);
  state.image = image;
  const ProgramState& main = session.state;
  const CloneTiming timing;
  int blocks = 0;  // blocks the radio took or sent so far
  Transfer transfer;
  transfer.result =
      RunCloneTransfer(state, mode, main.modelCode, main.modelVersion, 1, main.serialLineSpeed,
                       timing, [&](const CloneProgress& progress) {
                         // A Clone Out tells block n just before it goes: n - 1 have been taken.
                         blocks = mode == kCloneOut ? progress.block - 1 : progress.block;
                         board.Update(index, stage, progress);
                       });
  transfer.image = state.image;
  const int total = static_cast<int>(image.Blocks().size());
  const std::string after = " after " + BlocksText(blocks, total);
  const int64_t quietMs = platform.clock->MonotonicMilliseconds() - watch.lastByteMs;
  if (transfer.result == 0 && mode == kCloneIn && blocks < total) {
    // The radio's end frame came early: what did not arrive is not the radio's memory.
    transfer.result = 77;
    transfer.reason = "the radio ended the transfer" + after;
  } else if (transfer.result == 1) {
    transfer.reason = "stopped" + after;
  } else if (transfer.result != 0) {
    if (!ports.Reason().empty()) {
      transfer.reason = ports.Reason();
    } else if (watch.hungUp) {
      transfer.reason = "the radio hung up" + after;
    } else if (watch.bytesRead == 0) {
      transfer.reason = "no echo: nothing came back on the line";
    } else if (quietMs >= timing.frameTimeoutMs / 2) {
      transfer.reason = blocks == 0 && mode == kCloneIn ? "no answer from the radio"
                                                        : "the radio stopped answering" + after;
    } else {
      transfer.reason = "a frame failed its checks" + after;
    }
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
    const int filled = kBarWidth * std::clamp(done, 0, total) / std::max(total, 1);
    const std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') +
                            std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] ";
    const std::string count = std::to_string(done) + "/" + std::to_string(total);
    const std::string time = left.empty() ? "" : ", " + left;
    lines = {title + " " + devices[0] + " " + bar + count + time, title + " " + bar + count + time,
             bar + count + time, count + time};
  } else {
    int counts[4] = {};
    int slowest = -1;
    for (const RadioProgress& radio : radios) {
      ++counts[radio.state];
      if (radio.state == RadioProgress::kDone || radio.state == RadioProgress::kFailed) continue;
      slowest = slowest < 0 ? radio.blocks : std::min(slowest, radio.blocks);
    }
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
    const std::string semicolon = shortTail.empty() ? "" : ";";
    lines = {title + " " + fleet + states + tail,
             fleet + states + tail,
             states + tail,
             states + semicolon + shortTail,
             shorter + semicolon + shortTail,
             brief + shortTail,
             brief};
  }
  for (const std::string& line : lines) {
    if (line.size() <= width) return line;
  }
  return lines.back().substr(0, width);
}

}  // namespace sw7240
