// Drawing frames and menus on the virtual screen.
//
// Frames are single lines of code page 437 box characters, or "+", "-" and "|" when the
// display is not a colour one (ColorDisplay 0). Everything is drawn straight over what is on
// the screen: nothing underneath is saved, and a menu vanishes when the table under it is
// drawn again. Coordinates are screen rows 1-25 and columns 1-80; cells outside the screen
// are skipped. Frames and cleared areas use the screen's current colour.
#pragma once

#include "menu/menu_def.h"
#include "shell/state.h"

namespace sw7240 {

// A frame with its corners at (top, left) and (bottom, right). The horizontal lines hold
// right - left - 1 characters; when that is 1 or less nothing is drawn. The inside is not
// touched.
void DrawBox(ProgramState& state, int top, int left, int bottom, int right);
// A frame from (top, left) to (top + height, left + width) with its inside blanked.
void DrawClearedBox(ProgramState& state, int top, int left, int height, int width);
// Blanks rows top to bottom, columns left to right (only when more than one column wide);
// the cursor stays where it was.
void ClearArea(ProgramState& state, int top, int left, int bottom, int right);

// The frame of a menu: DrawBox(top, left, top + height, left + width).
void DrawMenuFrame(ProgramState& state, const MenuDef& menu);
// The title (when not blank) over the frame's top line and every item, the current one in
// reverse video, each hot-key letter brightened. Leaves the colour at 7 on 0.
void DrawMenuItems(ProgramState& state, const MenuDef& menu);

}  // namespace sw7240
