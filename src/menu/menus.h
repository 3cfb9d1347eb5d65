// SPDX-License-Identifier: GPL-3.0-or-later
// The menu engine: reading the six menus, running one step of a menu's key script.
#pragma once

#include <string>

#include "base/definition_data.h"
#include "core/menu_set.h"
#include "core/state.h"

namespace sw7240 {

// Reads one menu definition from the reader's position: the header, the items and the key
// script up to its closing empty string (or the end of the data). `selection` is left at 0.
MenuDef ReadMenuDef(DefinitionReader& reader);

// Reads TopMenu, FileMenu, MenuMenu, CloneMenu, PrintMenu and PortMenu and sets their
// first selections.
void LoadMenus(ProgramState& state);

// The token of the next key read with ReadKey (see MenuKeyToken).
std::string TranslateMenuKey(ProgramState& state);

// Works through one token of the key queue in `menu`, reading a key first when the queue is
// empty. True when the key's work is done (the queue is empty again).
bool RunMenuStep(ProgramState& state, MenuDef& menu);

// Writes "HELP" at row 10, column 10 and waits for a key. The topic is not used.
void ShowHelp(ProgramState& state, int topic);

}  // namespace sw7240
