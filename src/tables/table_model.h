// SPDX-License-Identifier: GPL-3.0-or-later
// A table screen as the user sees it, without a screen: its columns with their headings, its
// rows, each cell's text and whether it applies to its row.
//
// How it works: the lines are made as the renderer makes ScreenLines (frame, row texts, the
// codec's text in every field), from the screen's definition and an image; the columns come
// from the definition's column line, so nothing is read back from drawn frames. The command
// line's --show, --export, --import and --diff read tables through it, and printing and
// --show turn its lines into plain text the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"

namespace sw7240 {

struct TableCell {
  std::string text;      // as shown, without the blanks around it
  std::string shown;     // every character of the cell, blanks included ("INT  16 ")
  bool applies = false;  // a value cell that applies to its row; false for naming cells
};

struct TableModel {
  int screenCode = 0;
  std::string title;  // what the top frame line holds in brackets: "INT CHANNEL"
  std::vector<TableColumn> columns;
  std::vector<std::vector<TableCell>> cells;  // [row][column], row 0 the first data row
  std::vector<std::string> lines;             // the table's lines from the top frame on

  int RowCount() const { return static_cast<int>(cells.size()); }
  // The text of the nearest column left of `column` that names the rows ("" when none, or
  // when it is blank on this row), with that column.
  const TableColumn* NamingColumn(int row, int column, std::string* name) const;
};

// The screen's table for `image`, with the screens, fields and channel labels of `state`.
TableModel BuildTableModel(const ProgramState& state, const MemoryImage& image, int screenCode);

// The text inside the first "[...]" of a frame line; empty when it has none.
std::string FrameTitle(std::string_view frameLine);

// A table line as printed and as --show writes it: box-drawing characters as "+", "-" and
// "|", no blanks at the end.
std::string PlainLine(std::string_view line);

}  // namespace sw7240
