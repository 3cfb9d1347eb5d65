// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/cells.h"

#include <algorithm>
#include <string>

namespace sw7240 {

// Prints clipped text and recolours runs of screen cells by way of the screen's drawing colour.
// SplitAttribute turns a stored cell attribute into the two numbers SetColor takes, and both
// InvertCells and TakeCellColour build on it. InvertCells also records its span in the state's
// lastHighlight, so a later call with width 0 finds the same cells again.
void PrintInWorkArea(VirtualScreen& screen, int row, int column, std::string text) {
  if (row < 1 || row > kWorkRows || column < 1 || column > kScreenColumns) return;
  text.resize(std::min(text.size(), static_cast<size_t>(kScreenColumns - column + 1)));
  screen.MoveCursor(row, column);
  screen.Write(text);
}

DrawingColour SplitAttribute(uint8_t attribute) {
  DrawingColour colour;
  // Blink becomes 16 on the foreground: attribute 0x9E gives 14 + 16 = 30 on background 1.
  colour.foreground = (attribute & 0x0F) + ((attribute & 0x80) != 0 ? 16 : 0);
  colour.background = (attribute >> 4) & 0x07;
  return colour;
}

void InvertCells(ProgramState& state, int& row, int& column, int& width) {
  LastHighlight& last = state.tables.lastHighlight;
  if (width == 0) {
    row = last.row;
    column = last.column;
    width = last.width;
  }
  // Recorded before the range check, so even a span that draws nothing is what width 0 repeats
  // next.
  last = {row, column, width};
  VirtualScreen& screen = state.screen;
  const int cursorRow = screen.CursorRow();
  const int cursorColumn = screen.CursorColumn();
  if (row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns && width > 0) {
    const DrawingColour colour = SplitAttribute(screen.CellAttribute(row, column));
    // A blinking cell keeps its blink; its foreground colour becomes the background.
    const int blink = colour.foreground >= 16 ? 16 : 0;
    if (screen.SetColor(colour.background + blink, colour.foreground & 0x0F) != 0) {
      // A refused bright background is retried without its bright bit: foreground 14 becomes
      // background 6.
      screen.SetColor(colour.background + blink, colour.foreground & 0x07);
    }
    const int end = std::min(column + width - 1, kScreenColumns);
    std::string text;
    // The characters are read back first, because recolouring means writing them again.
    for (int c = column; c <= end; ++c) text.push_back(static_cast<char>(screen.CellChar(row, c)));
    screen.MoveCursor(row, column);
    screen.Write(text);
    screen.SetColor(colour.foreground, colour.background);
  }
  screen.MoveCursor(cursorRow, cursorColumn);
}

void TakeCellColour(ProgramState& state, int row, int column) {
  VirtualScreen& screen = state.screen;
  screen.MoveCursor(row, column);
  const DrawingColour colour = SplitAttribute(screen.CellAttribute(row, column));
  screen.SetColor(colour.foreground, colour.background);
}

}  // namespace sw7240
