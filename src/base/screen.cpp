// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/screen.h"

#include <algorithm>

namespace sw7240 {

// Keeps a grid of cells and the state that drawing needs: a 1-based cursor, the current colours
// and a version number. Text goes in through Write and WriteLine, which share the cursor and
// scroll only rows 1 to 24, so row 25 survives as the status line. Methods that change cells or
// the cursor bump the version for a watching view. Here a background above 7 loses its high bit:
// light grey on background 12 gives 0x47.
uint8_t AttributeOf(const Cell& cell) {
  return static_cast<uint8_t>((cell.fg & 0x0F) | ((cell.bg & 0x07) << 4) | (cell.blink ? 0x80 : 0));
}

VirtualScreen::VirtualScreen() { Clear(); }

// Foregrounds 16 to 31 are split here: 20 becomes colour 4 with blink set. Write uses this cell as
// its template and the clearing methods as their fill, so cleared areas take the current
// background.
Cell VirtualScreen::Blank() const {
  Cell c;
  c.ch = ' ';
  c.fg = static_cast<uint8_t>(fg_ & 0x0F);
  c.bg = static_cast<uint8_t>(bg_);
  c.blink = fg_ >= 16;
  return c;
}

void VirtualScreen::Clear() {
  for (auto& row : cells_) row.fill(Blank());
  cursorRow_ = 1;
  cursorColumn_ = 1;
  ++version_;
}

void VirtualScreen::ClearWorkArea() {
  for (int r = 0; r < kWorkRows; ++r) cells_[r].fill(Blank());
  cursorRow_ = 1;
  cursorColumn_ = 1;
  ++version_;
}

void VirtualScreen::MoveCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 1, kScreenRows);
  cursorColumn_ = std::clamp(column, 1, kScreenColumns);
  ++version_;
}

void VirtualScreen::SetCursor(bool visible, int firstScanLine, int lastScanLine) {
  cursorVisible_ = visible;
  cursorFirst_ = firstScanLine;
  cursorLast_ = lastScanLine;
  ++version_;
}

// A refused pair leaves both old colours in force. No cell changes, so the version stays as it is.
int VirtualScreen::SetColor(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15 ||
      background > maxBackground_) {
    return 5;
  }
  fg_ = foreground;
  bg_ = background;
  return 0;
}

// Leaves the version to its callers, Write and WriteLine, which bump it once at their end.
void VirtualScreen::ScrollWorkArea() {
  for (int r = 1; r < kWorkRows; ++r) cells_[r - 1] = cells_[r];
  cells_[kWorkRows - 1].fill(Blank());
}

void VirtualScreen::Write(std::string_view text) {
  Cell c = Blank();
  for (char ch : text) {
    // The wrap waits for the next character: after 80 characters the column stands at 81, so a
    // WriteLine of exactly 80 moves down one row, not two.
    if (cursorColumn_ > kScreenColumns) {
      if (cursorRow_ == kScreenRows) break;  // nothing wraps off the status line
      cursorColumn_ = 1;
      if (cursorRow_ == kWorkRows) {
        ScrollWorkArea();
      } else {
        ++cursorRow_;
      }
    }
    c.ch = static_cast<uint8_t>(ch);
    cells_[cursorRow_ - 1][cursorColumn_ - 1] = c;
    ++cursorColumn_;
  }
  ++version_;
}

void VirtualScreen::WriteLine(std::string_view text) {
  Write(text);
  cursorColumn_ = 1;
  if (cursorRow_ == kWorkRows) {
    ScrollWorkArea();
  } else if (cursorRow_ < kScreenRows) {
    ++cursorRow_;
  }
  ++version_;
}

void VirtualScreen::PutCell(int row, int column, const Cell& cell) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  cells_[row - 1][column - 1] = cell;
  ++version_;
}

// Positions outside the screen read the nearest edge cell, whereas PutCell drops them.
const Cell& VirtualScreen::CellAt(int row, int column) const {
  row = std::clamp(row, 1, kScreenRows);
  column = std::clamp(column, 1, kScreenColumns);
  return cells_[row - 1][column - 1];
}

std::string VirtualScreen::RowText(int row, int first, int last) const {
  std::string out;
  first = std::max(first, 1);
  last = std::min(last, kScreenColumns);
  for (int c = first; c <= last; ++c) out.push_back(static_cast<char>(CellChar(row, c)));
  return out;
}

}  // namespace sw7240
