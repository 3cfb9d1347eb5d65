// SPDX-License-Identifier: GPL-3.0-or-later
// Cells of the work area: printing a text cut to the screen, and the inverted span that marks
// the current field or entry.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"

namespace sw7240 {

// Prints text at (row, column) of the work area, cut at the screen's right edge; nothing
// when the place lies outside the work area.
void PrintInWorkArea(VirtualScreen& screen, int row, int column, std::string text);

struct DrawingColour {
  int foreground = 7;  // 0-31, 16-31 blinking
  int background = 0;  // 0-7
};
// A cell attribute as drawing colours: bits 0-3 foreground, 4-6 background, 7 blink.
DrawingColour SplitAttribute(uint8_t attribute);

// Swaps foreground and background of `width` cells from (row, column); width 0 repeats the
// last span (LastHighlight), which un-highlights it. Leaves the drawing colour at the
// span's colours before the swap and the cursor where it was.
void InvertCells(ProgramState& state, int& row, int& column, int& width);
// Moves the cursor to the cell and makes its colour the drawing colour.
void TakeCellColour(ProgramState& state, int row, int column);

}  // namespace sw7240
