// SPDX-License-Identifier: GPL-3.0-or-later
// The clone engine: one Clone In or Clone Out over a line, and nothing else. It takes the
// line, a clock, the image, a cancel token and a listener for progress, and returns what
// became of the transfer and why; the screen and every radio of a fleet call it alike.
//
// It sends a frame, then waits on the line for as many bytes as the frame it expects still
// needs (the echo of what it sent, or the radio's next frame), at most until the 2-second
// frame time-out; so a transfer wakes about twice per frame, not once per byte. A Clone In is
// gathered in a copy of the image that replaces the image only when the radio's end frame
// arrives, so a transfer that fails or is stopped leaves it as it was.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/line.h"
#include "radio/memory_image.h"

namespace sw7240 {

class Clock;

enum class CloneMode { kIn, kOut };

// A request to stop, set from outside the transfer: by the screen on Esc, by the command line
// on Ctrl+C. Where it comes from may be looked at while the transfer waits: when the
// descriptor becomes readable, the transfer asks Cancelled(), which calls `look` first.
class CancelToken {
 public:
  CancelToken() = default;
  CancelToken(int descriptor, std::function<void(CancelToken&)> look)
      : descriptor_(descriptor), look_(std::move(look)) {}
  void Cancel() { cancelled_ = true; }
  bool Cancelled() {
    if (!cancelled_ && look_) look_(*this);
    return cancelled_;
  }
  // Readable when Cancelled() may have become true; -1 when nothing is watched.
  int Descriptor() const { return descriptor_; }
  // There is a source to look at (which, without a descriptor, must be looked at often).
  bool Looks() const { return static_cast<bool>(look_); }

 private:
  int descriptor_ = -1;
  std::function<void(CancelToken&)> look_;
  std::atomic<bool> cancelled_{false};
};

struct CloneTiming {
  int64_t frameTimeoutMs = 2000;  // longest gap between two complete frames
  int64_t settleMs = 20;          // pause after the line was opened
};

// How far a transfer is: told after each block stored (Clone In) and just before each block
// goes out (Clone Out).
struct CloneProgress {
  CloneMode mode = CloneMode::kIn;
  int block = 0;           // block n of blockCount, counted from 1
  int blockCount = 0;      // 29 with the stored memory map
  int bytes = 0;           // data bytes of blocks 1 to n
  int64_t elapsedMs = 0;   // since the transfer began
  bool finishing = false;  // a stop was asked for: the Clone Out runs to its end first
};
using CloneProgressListener = std::function<void(const CloneProgress&)>;

enum class CloneOutcome { kCompleted, kStopped, kFailed };

struct CloneResult {
  CloneOutcome outcome = CloneOutcome::kFailed;
  // Why it did not complete, in words: "no echo: nothing came back on the line", "the radio
  // hung up after block 5 of 29". Empty when completed.
  std::string reason;
  int blocks = 0;           // blocks stored (Clone In) or taken by the radio (Clone Out)
  int blockCount = 0;       // of the image's block table
  bool silentLine = false;  // failed with not a byte back: no echo, as with no cable
  // The radio's end frame came before its last block (a Clone In that completed all the same).
  bool EndedEarly() const { return outcome == CloneOutcome::kCompleted && blocks < blockCount; }
};

struct CloneJob {
  CloneMode mode = CloneMode::kIn;
  std::string model = "14280001";  // the model code and version the requests carry
  CloneTiming timing;
};

// Runs one transfer on an open line. Clone Out sends `image`; Clone In replaces it with what
// the radio sent when the radio's end frame arrives. A stop asked for ends a Clone In at once;
// a Clone Out, as a radio left half written is worse, runs to its end and tells its progress
// as finishing.
CloneResult RunClone(const CloneJob& job, Line& line, Clock& clock, MemoryImage& image,
                     CancelToken& cancel, const CloneProgressListener& progress = {});

// The result as the screen shows it: 0, 1 ("Clone terminated") or 77 ("CLONE error").
int CloneErrorNumber(const CloneResult& result);

// "block 5 of 29"
std::string BlocksText(int blocks, int total);

}  // namespace sw7240
