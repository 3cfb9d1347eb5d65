// The command dispatcher: one step of the program, driven by the menu path.
#pragma once

#include "shell/state.h"

namespace sw7240 {

void DispatchStep(ProgramState& state);

}  // namespace sw7240
