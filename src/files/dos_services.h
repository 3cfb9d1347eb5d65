// Drives, current directory and the command shell, over the DOS file layer.
#pragma once

#include "shell/state.h"

namespace sw7240 {

// Marks which drive letters are present.
void BuildDriveTable(ProgramState& state);
// Clears the screen, runs the user's command interpreter and brings back drive and directory.
void RunCommandShell(ProgramState& state);

}  // namespace sw7240
