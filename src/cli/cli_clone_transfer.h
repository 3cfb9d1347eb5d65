// SPDX-License-Identifier: GPL-3.0-or-later
// Running one transfer of the command line: the user's request to stop, shared by every
// transfer of a run; the progress line on standard error; and one transfer on one device,
// with the reason of a failure in words.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "cli/cli_files.h"
#include "comm/clone_engine.h"
#include "radio/memory_image.h"

namespace sw7240 {

class Clock;
class LineTrace;
class StopSignals;

// The user's request to stop (Ctrl+C, SIGTERM, SIGHUP), shared by the transfers of one run:
// sticky once seen. One thread at a time looks, so that none waits for what another took.
class CliStop {
 public:
  // Makes the stop descriptor now, before any transfer thread starts: the threads inherit
  // the signals blocked for it.
  explicit CliStop(StopSignals* stops);
  bool Asked();
  int Descriptor() const;
  // A token for one transfer, set once a stop was asked for.
  CancelToken Token();
  // True the first time only: the caller tells the user once.
  bool FirstNotice() { return !noticed_.exchange(true); }

 private:
  StopSignals* stops_;
  std::mutex mutex_;
  bool seen_ = false;
  std::atomic<bool> noticed_{false};
};

// How far one radio is: waiting for its first block, running, or done or failed; its blocks
// count through all its stages.
struct RadioProgress {
  enum State { kWaiting, kRunning, kDone, kFailed };
  State state = kWaiting;
  int blocks = 0;
};

// The progress line, at most columns - 1 characters wide: for one radio what runs, on which
// device, a bar, its blocks of `total` and the seconds left; for a fleet the radios waiting,
// running, done and failed, the slowest radio's blocks and the seconds left (the slowest's).
// Parts give way, the least needed first, until the line fits. secondsLeft < 0: not known.
std::string ProgressLine(const std::string& title, const std::vector<std::string>& devices,
                         const std::vector<RadioProgress>& radios, int total, double secondsLeft,
                         int columns);

// The progress of every radio on one line of standard error, when it is a terminal, as wide
// as the terminal. A radio's progress runs through its stages (reading it first, the Clone
// Out, reading back); the time left is the slowest radio's.
class ProgressBoard {
 public:
  ProgressBoard(const CliStreams& streams, std::string title, std::vector<std::string> devices,
                int stages, Clock& clock);

  void Update(size_t index, int stage, const CloneProgress& progress);
  // The radio's work is over.
  void Finish(size_t index, bool succeeded);
  // A message between progress lines.
  void Say(const std::string& text);
  void Clear();

 private:
  static constexpr int64_t kRedrawMs = 100;  // a fleet tells many blocks a second

  void DrawLocked(bool now);
  void ClearLocked();

  const CliStreams& streams_;
  const std::string title_;
  const std::vector<std::string> devices_;
  const int stages_;
  Clock& clock_;
  std::mutex mutex_;
  std::vector<RadioProgress> radios_;
  int total_ = 0;
  const int64_t startMs_;
  int64_t drawnMs_ = 0;
  bool shown_ = false;
};

// One transfer with one radio.
struct Transfer {
  CloneOutcome outcome = CloneOutcome::kFailed;
  std::string reason;  // why not complete, in words
  MemoryImage image;   // after the transfer
  // A problem of the port could explain the failure (it would not open, nothing came back):
  // sw7240 --ports tells more.
  bool portMayExplain = false;
  // A Clone Out that did not complete: the block it was sending last (0: none went out).
  int failedBlock = 0;
  bool Done() const { return outcome == CloneOutcome::kCompleted; }
  bool Stopped() const { return outcome == CloneOutcome::kStopped; }
};

// The next step a message gives for a failure that a port problem can explain.
inline constexpr const char* kSeePorts = "see: sw7240 --ports";

// What every transfer of one run shares.
struct CloneRun {
  CliSession& session;
  CliStop& stop;
  ProgressBoard& board;
  LineTrace* trace = nullptr;  // --trace
};

// One transfer on the line `port` names, starting from `image`; its progress goes to radio
// `index` of the board at `stage`. A Clone In whose radio ended early has failed here: what
// did not arrive is not the radio's memory.
Transfer RunTransfer(const CloneRun& run, CloneMode mode, const std::string& port,
                     const MemoryImage& image, size_t index, int stage);

}  // namespace sw7240
