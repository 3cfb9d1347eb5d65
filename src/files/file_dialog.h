// The file selection dialog of Load and Save.
#pragma once

#include <string>

#include "shell/state.h"

namespace sw7240 {

// Lets the user type or pick a file name, starting from `name` (a pattern such as "*.QLX"
// for Load, the current file name for Save). Returns 0 with the chosen name in `name`, any
// other value when no name was chosen.
int SelectFile(ProgramState& state, std::string& name);

}  // namespace sw7240
