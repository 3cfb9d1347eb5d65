// The menu engine: reading the six menus, running one step of a menu's key script.
#pragma once

#include "shell/state.h"

namespace sw7240 {

// Reads TopMenu, FileMenu, MenuMenu, CloneMenu, PrintMenu and PortMenu and sets their
// first selections.
void LoadMenus(ProgramState& state);

}  // namespace sw7240
