// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing menus on the virtual screen, in frames of ui/box.h. Everything is drawn straight
// over what is on the screen: nothing underneath is saved, and a menu vanishes when the
// table under it is drawn again.
#pragma once

#include "core/menu_set.h"
#include "core/state.h"

namespace sw7240 {

// The frame of a menu: DrawBox(top, left, top + height, left + width).
void DrawMenuFrame(ProgramState& state, const MenuDef& menu);
// The title (when not blank) over the frame's top line and every item, the current one in
// reverse video, each hot-key letter brightened. Leaves the colour at 7 on 0.
void DrawMenuItems(ProgramState& state, const MenuDef& menu);

}  // namespace sw7240
