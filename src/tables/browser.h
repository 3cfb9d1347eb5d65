// SPDX-License-Identifier: GPL-3.0-or-later
// The table browser: the cursor over the fields of the current table, edits through the
// field codec, Esc to the menu bar.
#pragma once

#include <string>

#include "core/state.h"

namespace sw7240 {

// Runs the table of screenCode until the user presses Esc (the menu path then ends in
// "00": the menu bar opens) or an extended key it does not handle (the path is unchanged).
// Returns that key.
std::string BrowseTable(ProgramState& state, int screenCode);

}  // namespace sw7240
