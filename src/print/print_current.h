// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the table on the screen.
#pragma once

#include "core/state.h"

namespace sw7240 {

// Prints every line of ScreenLines (also the rows scrolled out of view) with its frame
// characters made "+", "-" and "|" and its trailing blanks removed, then one empty line, as
// one job titled with the file and the screen ("BOAT.QLX - INT CHANNEL"), sized so that the
// longest table of the program fits one page. Shows "Printing..." while the printer takes
// it; every key typed meanwhile is taken: Esc gives the print up (0, nothing more is sent),
// Ctrl+C ends the program at once (EndProgram), others are dropped. Stops at the first
// error; returns 0 or the error number (24, 25, 27, 68, ...), also left in LastError.
int PrintCurrent(ProgramState& state);

}  // namespace sw7240
