// SPDX-License-Identifier: GPL-3.0-or-later
// The clone transfer over the serial line.
//
// One loop on the program's only thread: it sleeps in poll(2) on the port and the keyboard
// until a byte, a key or the frame time-out is due, takes at most one frame per pass and
// answers it. A Clone In is received into a copy of the image that replaces the image only
// when the radio's end frame arrives, so a failed or ended transfer leaves it as it was.
// Progress goes to a listener: the status line's for the menus, a bar for the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/state.h"

namespace sw7240 {

inline constexpr int kCloneIn = 1;
inline constexpr int kCloneOut = 3;

struct CloneTiming {
  int64_t frameTimeoutMs = 2000;  // longest gap between two complete frames
  int64_t settleMs = 20;          // pause after opening the port
};

// How far a transfer is: told after each block stored (Clone In) and just before each block
// goes out (Clone Out).
struct CloneProgress {
  int mode = kCloneIn;
  int block = 0;           // block n of blockCount, counted from 1
  int blockCount = 0;      // 29 with the stored memory map
  int bytes = 0;           // data bytes of blocks 1 to n
  int64_t elapsedMs = 0;   // since the port was opened
  bool finishing = false;  // an end was asked for: the Clone Out runs to its end first
};
using CloneProgressListener = std::function<void(const CloneProgress&)>;

// The status line as a listener: "Receiving ", "Sending " or "Clone Out finishing ", one "o"
// per block of n and a full stop per block to go, shown on the terminal at once.
CloneProgressListener StatusLineProgress(ProgramState& state);

// Runs a Clone In (mode 1) or Clone Out (mode 3) on serial port `port`, with its progress on
// the status line. Returns 0, 1 (ended by the user) or 77, and leaves it in LastError.
// An end of the program asked for meanwhile (Ctrl+C, SIGTERM, SIGHUP, the terminal gone)
// ends a Clone In at once (EndProgram; the image stays as it was); a Clone Out runs to its
// end first, as a radio left half written is worse, and leaves the end's exit status in
// state.pendingEnd for the caller to end with.
int CloneTransfer(ProgramState& state, int mode, const std::string& modelCode,
                  const std::string& modelVersion, int port, int lineSpeed);
// The same with other timings and another listener (none: progress is not shown).
int RunCloneTransfer(ProgramState& state, int mode, const std::string& modelCode,
                     const std::string& modelVersion, int port, int lineSpeed,
                     const CloneTiming& timing, const CloneProgressListener& progress);

// Waits `ms` milliseconds on the monotonic clock, sleeping in the kernel.
void DelayMilliseconds(ProgramState& state, int64_t ms);

}  // namespace sw7240
