// The clone transfer over the serial line.
//
// One loop on the program's only thread: it sleeps in poll(2) on the port and the keyboard
// until a byte, a key or the frame time-out is due, takes at most one frame per pass and
// answers it. A Clone In is received into a copy of the image that replaces the image only
// when the radio's end frame arrives, so a failed or ended transfer leaves it as it was.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"

namespace sw7240 {

inline constexpr int kCloneIn = 1;
inline constexpr int kCloneOut = 3;

struct CloneTiming {
  int64_t frameTimeoutMs = 2000;  // longest gap between two complete frames
  int64_t settleMs = 20;          // pause after opening the port
};

// Runs a Clone In (mode 1) or Clone Out (mode 3) on serial port `port`. Returns 0, 1 (ended
// by the user) or 77, and leaves it in LastError.
int CloneTransfer(ProgramState& state, int mode, const std::string& modelCode,
                  const std::string& modelVersion, int port, int lineSpeed);
// The same with other timings (tools and tests).
int RunCloneTransfer(ProgramState& state, int mode, const std::string& modelCode,
                     const std::string& modelVersion, int port, int lineSpeed,
                     const CloneTiming& timing);

// Waits `ms` milliseconds on the monotonic clock, sleeping in the kernel.
void DelayMilliseconds(ProgramState& state, int64_t ms);

}  // namespace sw7240
