// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/clone_engine.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "comm/clone_frames.h"
#include "platform/clock.h"

namespace sw7240 {

namespace {

// A token that has a source to look at but no descriptor to wake on is looked at this often.
constexpr int64_t kLookMs = 5;
constexpr size_t kStaleLimit = 65536;

enum class Failure { kNone, kTimeout, kBadFrame, kLine };

// One transfer, run once per object. It keeps references to the job, line, clock, image, token and
// listener, so these must outlive it. Each frame sent is expected back as an echo, and that echo,
// or in a Clone In the radio's own frames, moves the session on.
class CloneSession {
 public:
  CloneSession(const CloneJob& job, Line& line, Clock& clock, const MemoryImage& image,
               CancelToken& cancel, const CloneProgressListener& progress)
      : job_(job),
        line_(line),
        clock_(clock),
        image_(image),
        cancel_(cancel),
        progress_(progress),
        blocks_(image.Blocks()),
        received_(image),
        startMs_(clock.MonotonicMilliseconds()),
        lastFrameMs_(startMs_) {}

  // Alternates Pass, which decides, with Wait, which only gathers bytes. A failed first Send sets
  // the outcome already, so the loop is then not entered.
  CloneResult Run(const Bytes& firstFrame) {
    clock_.SleepMilliseconds(job_.timing.settleMs);
    // What was waiting before the request is not for us; a bounded read, as the line may
    // keep sending.
    std::string stale;
    LineResult waiting = line_.Receive(stale, 0, kStaleLimit, 0, -1);
    if (waiting.status == LineStatus::kClosed || waiting.status == LineStatus::kFailed) {
      // Only noted here; the first Pass turns it into the failure.
      LineGone(waiting);
    } else {
      Send(firstFrame);
    }
    while (outcome_ == kRunning) {
      Pass();
      if (outcome_ == kRunning) Wait();
    }
    return Result();
  }

  // Clone In gathers its blocks here; the caller takes it over on completion.
  const MemoryImage& Received() const { return received_; }

 private:
  enum Outcome { kRunning, kCompleted, kStopped, kFailed };

  void Pass() {
    // Looked at in every pass: a line that always has bytes waiting never reports the wake.
    if (watching_ && cancel_.Cancelled()) {
      // A stop is acted on once. From here Wait no longer passes the token's descriptor, so a
      // token that stays cancelled cannot keep waking it.
      watching_ = false;
      if (job_.mode == CloneMode::kIn) {
        outcome_ = kStopped;
      } else {
        // A Clone Out goes on to its last block and end frame; the flag only changes what the
        // listener is told. k_ is already past the block last sent: after block 3 it is 4, so 3 is
        // reported. Before the request's echo it is 0, hence the lower bound.
        finishing_ = true;
        Tell(std::max(k_ - 1, 0));
      }
    }
    const int64_t now = clock_.MonotonicMilliseconds();
    // Strictly greater, which is why Wait adds 1: with a last frame at 5000 and a time-out of
    // 1000, Wait sleeps until 6001, the first moment this test holds.
    if (now - lastFrameMs_ > job_.timing.frameTimeoutMs) Fail(Failure::kTimeout);
    if (lineGone_) Fail(Failure::kLine);
    // Handled even when this pass has already failed, so an end frame that was buffered before the
    // line was found gone still completes the transfer.
    if (std::optional<Bytes> frame = receiver_.TakeFrame()) {
      lastFrameMs_ = now;
      Handle(ClassifyFrame(*frame));
    }
  }

  // Sleeps on the line for the bytes of the frame expected next, a stop or the time-out.
  void Wait() {
    if (receiver_.HasFrame()) return;  // the next frame is taken in the next pass
    const int64_t now = clock_.MonotonicMilliseconds();
    int64_t wait = lastFrameMs_ + job_.timing.frameTimeoutMs + 1 - now;
    const int wake = watching_ ? cancel_.Descriptor() : -1;
    if (watching_ && wake < 0 && cancel_.Looks()) wait = std::min(wait, kLookMs);
    const size_t room = receiver_.Room();
    if (room == 0) return;
    const size_t expected = ExpectedFrameSize();
    const size_t buffered = receiver_.Buffered();
    // With 46 bytes expected and 8 buffered, 38 are owed. When the buffer already holds that many
    // but no frame, any one further byte is enough to look again.
    const size_t owed = expected > buffered ? expected - buffered : 1;
    std::string bytes;
    const LineResult got = line_.Receive(bytes, std::min(owed, room), room,
                                         static_cast<int>(std::max<int64_t>(wait, 0)), wake);
    receivedAny_ = receivedAny_ || !bytes.empty();
    // Bytes are kept before the status is looked at, so those delivered together with a hang-up
    // are not lost.
    receiver_.Append(bytes);
    if (got.status == LineStatus::kClosed || got.status == LineStatus::kFailed) LineGone(got);
  }

  // The size of the frame that should come next: the echo of the last frame sent, or in a
  // Clone In the radio's next data frame or its end frame.
  size_t ExpectedFrameSize() const {
    // k_ is 0 until the request's echo has come, so the echo is due first in both modes. The size
    // only tells Wait how many bytes to ask for; it checks nothing.
    if (job_.mode == CloneMode::kOut || k_ == 0) return lastSent_.size();
    if (k_ > BlockCount()) return 6;
    // A block of 16 bytes makes a frame of 6 + 2 * (16 + 4) = 46 bytes.
    return 6 + 2 * (static_cast<size_t>(blocks_[static_cast<size_t>(k_ - 1)].length) + 4);
  }

  void Handle(const ClassifiedFrame& frame) {
    // The cut frame lacks the first two bytes, so they are left off the sent one too. substr
    // throws on a shorter string, so a frame must have been sent before one is handled.
    const bool exactEcho = frame.cut == std::string_view(lastSent_).substr(2);
    switch (frame.kind) {
      case FrameKind::kEchoCloneInRequest:
        if (!exactEcho) return Fail(Failure::kBadFrame);
        k_ = 1;
        return;
      case FrameKind::kEchoCloneOutRequest:
        if (!exactEcho) return Fail(Failure::kBadFrame);
        k_ = 1;
        return SendBlock();
      case FrameKind::kEchoCloneData:
        if (!exactEcho) return Fail(Failure::kBadFrame);
        // A sent block counts as done when its echo is back. k_ moved on in SendBlock: with 3
        // blocks it is 4 at the third echo, so the end frame follows.
        ++blocksDone_;
        if (k_ <= BlockCount()) return SendBlock();
        return Send(ProgramFrame(kCloneEnd));
      case FrameKind::kRadioCloneData:
        return Receive(frame.cut);
      case FrameKind::kEchoCloneEnd:
        if (!exactEcho) return Fail(Failure::kBadFrame);
        outcome_ = kCompleted;
        return;
      case FrameKind::kRadioCloneEnd: {
        const Bytes end{static_cast<char>(kProgramAddress), static_cast<char>(kRadioAddress),
                        static_cast<char>(kCloneEnd), static_cast<char>(kEndOfFrame)};
        if (job_.mode != CloneMode::kIn || frame.cut != end) return Fail(Failure::kBadFrame);
        outcome_ = kCompleted;
        return;
      }
      case FrameKind::kOther:
        return Fail(Failure::kBadFrame);
    }
  }

  // Blocks are taken strictly in the order of the memory map. One that fails CheckedBlock ends the
  // transfer; it is not asked for again.
  void Receive(const Bytes& cut) {
    if (job_.mode != CloneMode::kIn || k_ < 1 || k_ > BlockCount()) {
      return Fail(Failure::kBadFrame);
    }
    const Block& block = blocks_[static_cast<size_t>(k_ - 1)];
    const std::optional<Bytes> bytes = CheckedBlock(cut, block);
    if (!bytes) return Fail(Failure::kBadFrame);
    received_.WriteBytes(block.address, *bytes);
    ++k_;
    ++blocksDone_;
    Tell(k_ - 1);
  }

  // Needs k_ between 1 and BlockCount. The listener is told before the block goes out, so its byte
  // count includes the block on its way.
  void SendBlock() {
    Tell(k_);
    const Block& block = blocks_[static_cast<size_t>(k_ - 1)];
    Send(DataFrame(kRadioAddress, kProgramAddress, block.address,
                   image_.ReadBytes(block.address, block.length)));
    ++k_;
  }

  void Send(const Bytes& frame) {
    // Kept before sending, as Handle compares the echo with it.
    lastSent_ = frame;
    const LineResult sent = line_.Send(frame, static_cast<int>(job_.timing.frameTimeoutMs));
    if (sent.status != LineStatus::kOk) {
      lineGone_ = true;
      lineReason_ = sent.reason.empty() ? "the line takes no more bytes" : sent.reason;
      Fail(Failure::kLine);
    }
  }

  void Tell(int block) {
    if (!progress_) return;
    CloneProgress progress;
    progress.mode = job_.mode;
    progress.block = block;
    progress.blockCount = BlockCount();
    // Adds up the blocks so far: lengths 16, 16 and 32 with block 2 give 32 bytes.
    for (int i = 0; i < block && i < BlockCount(); ++i) {
      progress.bytes += blocks_[static_cast<size_t>(i)].length;
    }
    progress.elapsedMs = clock_.MonotonicMilliseconds() - startMs_;
    progress.finishing = finishing_;
    progress_(progress);
  }

  // The first reason stays. Pass does the failing, after the bytes already received have been
  // appended.
  void LineGone(const LineResult& result) {
    if (lineGone_) return;
    lineGone_ = true;
    lineReason_ = result.reason.empty() ? "the radio hung up" : result.reason;
  }

  // The first failure of a pass is the one told; a later one only keeps the outcome failed.
  void Fail(Failure why) {
    if (outcome_ != kFailed) failure_ = why;
    outcome_ = kFailed;
  }

  CloneResult Result() const {
    CloneResult result;
    result.blocks = blocksDone_;
    result.blockCount = BlockCount();
    const std::string after = " after " + BlocksText(blocksDone_, BlockCount());
    switch (outcome_) {
      case kCompleted:
        result.outcome = CloneOutcome::kCompleted;
        break;
      case kStopped:
        result.outcome = CloneOutcome::kStopped;
        result.reason = "stopped" + after;
        break;
      default:
        result.outcome = CloneOutcome::kFailed;
        // The remaining cases are time-outs, told apart by how far things got: no byte at all,
        // bytes but no block in a Clone In, or silence later on.
        if (failure_ == Failure::kLine) {
          result.reason = lineReason_ + after;
        } else if (failure_ == Failure::kBadFrame) {
          result.reason = "a frame failed its checks" + after;
        } else if (!receivedAny_) {
          result.reason = "no echo: nothing came back on the line";
          result.silentLine = true;
        } else if (job_.mode == CloneMode::kIn && blocksDone_ == 0) {
          result.reason = "no answer from the radio";
        } else {
          result.reason = "the radio stopped answering" + after;
        }
    }
    return result;
  }

  int BlockCount() const { return static_cast<int>(blocks_.size()); }

  const CloneJob& job_;
  Line& line_;
  Clock& clock_;
  const MemoryImage& image_;
  CancelToken& cancel_;
  const CloneProgressListener& progress_;
  const std::vector<Block> blocks_;
  // Starts as a copy of the image, so bytes outside the blocks keep their values.
  MemoryImage received_;
  FrameReceiver receiver_;
  Bytes lastSent_;
  // Block number from 1: the one awaited in a Clone In, the next to send in a Clone Out.
  // BlockCount + 1 means all have passed.
  int k_ = 0;
  int blocksDone_ = 0;
  const int64_t startMs_;
  // Starts at construction, so the settling time counts towards the first time-out.
  int64_t lastFrameMs_;
  bool watching_ = true;  // the token is looked at (until a stop was seen)
  bool finishing_ = false;
  bool receivedAny_ = false;
  bool lineGone_ = false;
  std::string lineReason_;
  Failure failure_ = Failure::kNone;
  Outcome outcome_ = kRunning;
};

}  // namespace

std::string BlocksText(int blocks, int total) {
  return "block " + std::to_string(blocks) + " of " + std::to_string(total);
}

CloneResult RunClone(const CloneJob& job, Line& line, Clock& clock, MemoryImage& image,
                     CancelToken& cancel, const CloneProgressListener& progress) {
  // Without this, the echo of a Clone Out request would make SendBlock read the first element of
  // an empty vector.
  if (image.Blocks().empty()) {
    CloneResult none;
    none.reason = "the memory map has no blocks";
    return none;
  }
  const Bytes first =
      RequestFrame(job.mode == CloneMode::kIn ? kCloneInRequest : kCloneOutRequest, job.model);
  CloneSession session(job, line, clock, image, cancel, progress);
  CloneResult result = session.Run(first);
  // A stopped or failed Clone In leaves the caller's image as it was; a partly filled one is
  // dropped with the session.
  if (result.outcome == CloneOutcome::kCompleted && job.mode == CloneMode::kIn) {
    image = session.Received();
  }
  return result;
}

int CloneErrorNumber(const CloneResult& result) {
  switch (result.outcome) {
    case CloneOutcome::kCompleted:
      return 0;
    case CloneOutcome::kStopped:
      return 1;
    default:
      return 77;
  }
}

}  // namespace sw7240
