// The clone transfer over the serial line.
#pragma once

#include <string>

#include "shell/state.h"

namespace sw7240 {

inline constexpr int kCloneIn = 1;
inline constexpr int kCloneOut = 3;

// Runs a Clone In (mode 1) or Clone Out (mode 3) on serial port `port`. Returns 0, 1 (ended
// by the user) or 77, and leaves it in LastError.
int CloneTransfer(ProgramState& state, int mode, const std::string& modelCode,
                  const std::string& modelVersion, int port, int lineSpeed);

}  // namespace sw7240
