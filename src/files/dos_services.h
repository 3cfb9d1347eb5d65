// Drives, current directory and the command shell, over the DOS file layer.
#pragma once

#include "shell/state.h"

namespace sw7240 {

// Marks which drive letters are present.
void BuildDriveTable(ProgramState& state);

}  // namespace sw7240
