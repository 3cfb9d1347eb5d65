// SPDX-License-Identifier: GPL-3.0-or-later
// The table screens for the options that print, export, import and compare them: how
// messages name a cell, and the cells and bytes two images differ in. The tables themselves
// are the table model's (tables/table_model.h).
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "tables/table_model.h"

namespace sw7240 {

// How messages name a cell: "screen int, row 3 (CH No. 2), LOCK-OUT". The row's name is the
// nearest column left of the cell that names the rows.
std::string CellName(const TableModel& table, int row, int column);

// A cell that shows differently in two images.
struct CellDifference {
  int screenCode = 0;
  int row = 0;          // from 0, among the data rows
  int column = 0;       // from 0, among the table's columns
  std::string name;     // CellName
  std::string heading;  // the column's
  std::string rowName;  // the text of the column that names the row; empty when none does
  std::string a, b;     // as each image shows it, without the blanks around it
};
struct ByteDifference {
  int address = 0;
  int a = 0, b = 0;
};
struct ImageDifferences {
  std::vector<CellDifference> cells;  // screen by screen, row by row
  std::vector<ByteDifference> bytes;  // by address
  bool Empty() const { return cells.empty() && bytes.empty(); }
};
ImageDifferences CompareImages(const ProgramState& state, const MemoryImage& a,
                               const MemoryImage& b);

// The differences as lines: each cell ("screen int, row 1 (CH No. 1), LOCK-OUT: "" ->
// "L""), then each byte ("byte 0x0022: 00 -> 04"). Empty when the images are equal.
std::vector<std::string> DiffImages(const ProgramState& state, const MemoryImage& a,
                                    const MemoryImage& b);

}  // namespace sw7240
