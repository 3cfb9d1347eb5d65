// Printing the table on the screen.
#pragma once

#include "core/state.h"

namespace sw7240 {

// Prints every line of ScreenLines (also the rows scrolled out of view) with its frame
// characters made "+", "-" and "|" and its trailing blanks removed, then one empty line, as
// one job on the printer. Stops at the first error; returns 0 or the error number (24, 25,
// 27, 68, ...), also left in LastError.
int PrintCurrent(ProgramState& state);

}  // namespace sw7240
