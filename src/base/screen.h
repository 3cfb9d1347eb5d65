// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual 80 x 25 text screen the whole program draws on.
//
// Each cell holds a code page 437 byte and its colours, so what was drawn can be read back
// exactly (menus restore what lay under them, the table renderer copies colours). A terminal
// view mirrors it to the real terminal; the program never talks to the terminal directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sw7240 {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kWorkRows = 24;

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;  // 0-15
  uint8_t bg = 0;  // 0-15
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// DOS attribute byte of a cell: bits 0-3 foreground, 4-6 background, 7 blink.
uint8_t AttributeOf(const Cell& cell);

class VirtualScreen {
 public:
  VirtualScreen();

  // Backgrounds above this are refused by SetColor (a terminal without bright colours).
  void SetMaxBackground(int maxBackground) { maxBackground_ = maxBackground; }

  void Clear();          // all 25 rows
  void ClearWorkArea();  // rows 1-24; row 25 stays
  void MoveCursor(int row, int column);
  void SetCursor(bool visible, int firstScanLine = 6, int lastScanLine = 15);
  // Foreground 0-31 (16-31 blink), background 0-15. Returns 0, or 5 when the colour is refused.
  int SetColor(int foreground, int background);
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // Writes one cell without moving the cursor, in the given colours.
  void PutCell(int row, int column, const Cell& cell);

  const Cell& CellAt(int row, int column) const;
  uint8_t CellChar(int row, int column) const { return CellAt(row, column).ch; }
  uint8_t CellAttribute(int row, int column) const { return AttributeOf(CellAt(row, column)); }
  // The text of columns first..last of a row (1-based, inclusive).
  std::string RowText(int row, int first = 1, int last = kScreenColumns) const;

  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  bool CursorVisible() const { return cursorVisible_; }
  int CursorFirstScanLine() const { return cursorFirst_; }
  int CursorLastScanLine() const { return cursorLast_; }
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }

  // Bumped on every change, so a view can tell whether anything needs sending.
  uint64_t Version() const { return version_; }

 private:
  void ScrollWorkArea();
  Cell Blank() const;

  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  int cursorFirst_ = 6;
  int cursorLast_ = 15;
  int fg_ = 7;
  int bg_ = 0;
  int maxBackground_ = 15;
  uint64_t version_ = 0;
};

}  // namespace sw7240
