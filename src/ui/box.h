// SPDX-License-Identifier: GPL-3.0-or-later
// Frames and cleared areas on the virtual screen: the boxes of menus and dialogs.
//
// Frames are single lines of code page 437 box characters, or "+", "-" and "|" when the
// display is not a colour one (ColorDisplay 0). Coordinates are screen rows 1-25 and columns
// 1-80; cells outside the screen are skipped. Frames and cleared areas use the screen's
// current colour.
#pragma once

#include <string_view>

#include "core/state.h"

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

// Writes text in the current colour from (row, column), skipping cells off the screen.
void PutText(VirtualScreen& screen, int row, int column, std::string_view text);

}  // namespace sw7240
