// Printing the table on the screen.
#pragma once

#include "shell/state.h"

namespace sw7240 {

// Prints the current table; returns 0 or an error number, also left in LastError.
int PrintCurrent(ProgramState& state);

}  // namespace sw7240
