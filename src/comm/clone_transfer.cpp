// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/clone_transfer.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/keys.h"
#include "comm/clone_frames.h"
#include "core/status.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/terminal.h"

namespace sw7240 {

namespace {

// Longest single sleep: keys of a terminal without a descriptor are polled this often.
constexpr int kKeyPollMs = 5;
constexpr int kLongestWaitMs = 25;
constexpr size_t kStaleLimit = 65536;

enum class Outcome { kRunning, kCompleted, kTerminated, kFailed };

class CloneSession {
 public:
  CloneSession(ProgramState& state, int mode, SerialLine& line, const CloneTiming& timing,
               const CloneProgressListener& progress)
      : state_(state),
        mode_(mode),
        line_(line),
        timing_(timing),
        progress_(progress),
        blocks_(state.image.Blocks()),
        received_(state.image),
        startMs_(state.clock().MonotonicMilliseconds()),
        lastFrameMs_(startMs_) {}

  Outcome Run(const Bytes& firstFrame) {
    DelayMilliseconds(state_, timing_.settleMs);
    // What was waiting before the request is not for us; a bounded read, as the line may
    // keep sending.
    std::string stale;
    if (line_.Read(stale, kStaleLimit).error != 0) return Outcome::kFailed;
    Send(firstFrame);
    while (outcome_ == Outcome::kRunning) {
      Pass();
      if (outcome_ == Outcome::kRunning) Wait();
    }
    return outcome_;
  }

  // Clone In gathers its blocks here; the caller takes it over on completion.
  const MemoryImage& Received() const { return received_; }

 private:
  void Pass() {
    if (!state_.pendingEnd) ReadKeys();
    const int64_t now = state_.clock().MonotonicMilliseconds();
    if (now - lastFrameMs_ > timing_.frameTimeoutMs) outcome_ = Outcome::kFailed;

    Flush();
    if (hangup_) outcome_ = Outcome::kFailed;
    if (const size_t room = receiver_.Room(); room > 0) {
      std::string bytes;
      const SerialIo io = line_.Read(bytes, room);
      receiver_.Append(bytes);
      if (io.error != 0) outcome_ = Outcome::kFailed;
    }
    if (std::optional<Bytes> frame = receiver_.TakeFrame()) {
      lastFrameMs_ = now;
      Handle(ClassifyFrame(*frame));
    }
  }

  void ReadKeys() {
    std::optional<std::string> key;
    try {
      key = state_.terminal().ReadKey(0);
    } catch (const EndProgram& end) {
      if (mode_ != kCloneOut) throw;
      return Finish(end.status);
    }
    if (!key) return;
    if (*key == KeyCtrlC) {
      if (mode_ != kCloneOut) throw EndProgram{0};
      return Finish(0);
    }
    if (*key == KeyEsc && mode_ == kCloneIn) outcome_ = Outcome::kTerminated;
  }

  // The program is to end once the Clone Out is done; no key is read any more (a terminal
  // that is gone would wake every wait).
  void Finish(int status) {
    state_.pendingEnd = status;
    Tell(std::max(k_ - 1, 0));
  }

  void Handle(const ClassifiedFrame& frame) {
    const bool exactEcho = frame.cut == std::string_view(lastSent_).substr(2);
    switch (frame.kind) {
      case FrameKind::kEchoCloneInRequest:
        if (!exactEcho) return Fail();
        k_ = 1;
        return;
      case FrameKind::kEchoCloneOutRequest:
        if (!exactEcho) return Fail();
        k_ = 1;
        return SendBlock();
      case FrameKind::kEchoCloneData:
        if (!exactEcho) return Fail();
        if (k_ <= BlockCount()) return SendBlock();
        return Send(ProgramFrame(kCloneEnd));
      case FrameKind::kRadioCloneData:
        return Receive(frame.cut);
      case FrameKind::kEchoCloneEnd:
        if (!exactEcho) return Fail();
        outcome_ = Outcome::kCompleted;
        return;
      case FrameKind::kRadioCloneEnd: {
        const Bytes end{static_cast<char>(kProgramAddress), static_cast<char>(kRadioAddress),
                        static_cast<char>(kCloneEnd), static_cast<char>(kEndOfFrame)};
        if (mode_ != kCloneIn || frame.cut != end) return Fail();
        outcome_ = Outcome::kCompleted;
        return;
      }
      case FrameKind::kOther:
        return Fail();
    }
  }

  void Receive(const Bytes& cut) {
    if (mode_ != kCloneIn || k_ < 1 || k_ > BlockCount()) return Fail();
    const Block& block = blocks_[static_cast<size_t>(k_ - 1)];
    const std::optional<Bytes> bytes = CheckedBlock(cut, block);
    if (!bytes) return Fail();
    received_.WriteBytes(block.address, *bytes);
    ++k_;
    Tell(k_ - 1);
  }

  void SendBlock() {
    Tell(k_);
    const Block& block = blocks_[static_cast<size_t>(k_ - 1)];
    Send(DataFrame(kRadioAddress, kProgramAddress, block.address,
                   state_.image.ReadBytes(block.address, block.length)));
    ++k_;
  }

  void Tell(int block) {
    if (!progress_) return;
    CloneProgress progress;
    progress.mode = mode_;
    progress.block = block;
    progress.blockCount = BlockCount();
    for (int i = 0; i < block && i < BlockCount(); ++i) {
      progress.bytes += blocks_[static_cast<size_t>(i)].length;
    }
    progress.elapsedMs = state_.clock().MonotonicMilliseconds() - startMs_;
    progress.finishing = state_.pendingEnd.has_value();
    progress_(progress);
  }

  void Send(const Bytes& frame) {
    lastSent_ = frame;
    outgoing_ += frame;
    Flush();
  }

  // Gives the port what it takes now; the rest goes when poll says it is writable.
  void Flush() {
    while (!outgoing_.empty()) {
      const SerialIo io = line_.Write(outgoing_.data(), outgoing_.size());
      if (io.error != 0) return Fail();
      if (io.count == 0) return;
      outgoing_.erase(0, io.count);
    }
  }

  void Wait() {
    if (receiver_.HasFrame()) return;  // the next frame is taken in the next pass
    const int64_t now = state_.clock().MonotonicMilliseconds();
    const int64_t untilTimeout = lastFrameMs_ + timing_.frameTimeoutMs + 1 - now;
    const int keyboard = state_.pendingEnd ? -1 : state_.terminal().InputDescriptor();
    const int64_t longest = keyboard >= 0 || state_.pendingEnd ? kLongestWaitMs : kKeyPollMs;
    const int timeout = static_cast<int>(std::clamp<int64_t>(untilTimeout, 0, longest));
    LineEvents events;
    if (line_.Wait(keyboard, !outgoing_.empty(), timeout, events).error != 0) hangup_ = true;
    if (events.hangup && !events.readable) hangup_ = true;
  }

  void Fail() { outcome_ = Outcome::kFailed; }
  int BlockCount() const { return static_cast<int>(blocks_.size()); }

  ProgramState& state_;
  const int mode_;
  SerialLine& line_;
  const CloneTiming timing_;
  const CloneProgressListener& progress_;
  const std::vector<Block> blocks_;
  MemoryImage received_;
  FrameReceiver receiver_;
  Bytes lastSent_;
  Bytes outgoing_;
  int k_ = 0;
  const int64_t startMs_;
  int64_t lastFrameMs_;
  bool hangup_ = false;
  Outcome outcome_ = Outcome::kRunning;
};

int ResultOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kCompleted:
      return 0;
    case Outcome::kTerminated:
      return 1;
    default:
      return 77;
  }
}

}  // namespace

void DelayMilliseconds(ProgramState& state, int64_t ms) {
  Clock& clock = state.clock();
  const int64_t deadline = clock.MonotonicMilliseconds() + ms;
  for (int64_t now = clock.MonotonicMilliseconds(); now < deadline;
       now = clock.MonotonicMilliseconds()) {
    clock.SleepMilliseconds(deadline - now);
  }
}

CloneProgressListener StatusLineProgress(ProgramState& state) {
  return [&state](const CloneProgress& progress) {
    const int total = progress.blockCount;
    const int shown = std::clamp(progress.block, 0, total);
    const char* what = progress.finishing          ? "Clone Out finishing "
                       : progress.mode == kCloneIn ? "Receiving "
                                                   : "Sending ";
    ShowStatus(state, std::string(what) + std::string(static_cast<size_t>(shown), 'o') +
                          std::string(static_cast<size_t>(total - shown), '.'));
    state.terminal().Present(state.screen);
  };
}

int CloneTransfer(ProgramState& state, int mode, const std::string& modelCode,
                  const std::string& modelVersion, int port, int lineSpeed) {
  return RunCloneTransfer(state, mode, modelCode, modelVersion, port, lineSpeed, CloneTiming{},
                          StatusLineProgress(state));
}

int RunCloneTransfer(ProgramState& state, int mode, const std::string& modelCode,
                     const std::string& modelVersion, int port, int lineSpeed,
                     const CloneTiming& timing, const CloneProgressListener& progress) {
  state.lastError = 0;
  state.cloneOutBlock = 0;
  Outcome outcome = Outcome::kFailed;
  if ((mode == kCloneIn || mode == kCloneOut) && state.platform.serial != nullptr &&
      !state.image.Blocks().empty()) {
    const Bytes first = RequestFrame(mode == kCloneIn ? kCloneInRequest : kCloneOutRequest,
                                     modelCode, modelVersion);
    SerialOpen open = state.platform.serial->Open(port, lineSpeed);
    if (open.line) {
      // The block a Clone Out had gone as far as, for the history when it fails.
      const CloneProgressListener told = [&state, &progress](const CloneProgress& p) {
        if (p.mode == kCloneOut) state.cloneOutBlock = p.block;
        if (progress) progress(p);
      };
      CloneSession session(state, mode, *open.line, timing, told);
      outcome = session.Run(first);
      open.line.reset();  // the port is closed before the image changes hands
      if (outcome == Outcome::kCompleted && mode == kCloneIn) state.image = session.Received();
    }
  }
  state.lastError = ResultOf(outcome);
  return state.lastError;
}

}  // namespace sw7240
