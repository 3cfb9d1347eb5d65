// The table browser: cursor over the fields of the current table, edits, Esc to the menu.
#pragma once

#include "shell/state.h"

namespace sw7240 {

// Returns when the user leaves the table (the menu path then says where to) or presses a
// key it does not handle.
void BrowseTable(ProgramState& state, int screenCode);

}  // namespace sw7240
