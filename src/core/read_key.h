// SPDX-License-Identifier: GPL-3.0-or-later
// The one key reader every interactive wait goes through.
#pragma once

#include <string>

#include "core/state.h"

namespace sw7240 {

// Sends the screen to the terminal, discards keys typed ahead, then sleeps until a key
// comes. Ctrl+C ends the program at once (throws EndProgram). Never returns "".
std::string ReadKey(ProgramState& state);
// Sets ColorDisplay from whether the console accepts bright white as a background.
void TestColorDisplay(ProgramState& state);

}  // namespace sw7240
