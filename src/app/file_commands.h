// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's Load and Save of a clone data file: "Loading ..." or "Saving ..." on the status
// line while it works, the result left in LastError for the next status line, and a note on
// another program's save, kept in the history, for the end of the program.
#pragma once

#include <string>

#include "core/state.h"

namespace sw7240 {

// Both return 0 or the error number, which they leave in LastError as well.
int LoadFile(ProgramState& state, const std::string& name);
int SaveFile(ProgramState& state, const std::string& name);

}  // namespace sw7240
