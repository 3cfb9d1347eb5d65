// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/table_cells.h"

#include <cstdio>

#include "base/cp437.h"
#include "sheets/screen_names.h"
#include "tables/screen_def.h"

namespace sw7240 {

// Names table cells for messages and finds where two memory images differ, both as the table
// screens show them and byte by byte. CompareImages builds a table model of each image per screen
// and collects the cells whose text differs, then walks the blocks of the first image for
// differing bytes. DiffImages turns that result into lines, cells before bytes. Rows count from 0
// in the code and from 1 in a name, so row 2 reads "row 3".
std::string CellName(const TableModel& table, int row, int column) {
  std::string name = "screen " + std::string(ScreenNameByCode(table.screenCode)) + ", row " +
                     std::to_string(row + 1);
  std::string rowName;
  if (const TableColumn* naming = table.NamingColumn(row, column, &rowName)) {
    if (!rowName.empty()) name += " (" + naming->heading + " " + rowName + ")";
  }
  return name + ", " + table.columns[static_cast<size_t>(column)].heading;
}

ImageDifferences CompareImages(const ProgramState& state, const MemoryImage& a,
                               const MemoryImage& b) {
  ImageDifferences differences;
  if (a.Raw() == b.Raw()) return differences;
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) {
    const TableModel before = BuildTableModel(state, a, code);
    const TableModel after = BuildTableModel(state, b, code);
    // The indexes come from `before` and are used on `after` too, so a screen must have the same
    // rows and columns in both images.
    for (size_t r = 0; r < before.cells.size(); ++r) {
      for (size_t c = 0; c < before.columns.size(); ++c) {
        const std::string& old = before.cells[r][c].text;
        const std::string& now = after.cells[r][c].text;
        // Columns that name the rows are not reported as cells; a change to their memory still
        // shows among the bytes.
        if (before.columns[c].NamesRows() || old == now) continue;
        CellDifference cell;
        cell.screenCode = code;
        cell.row = static_cast<int>(r);
        cell.column = static_cast<int>(c);
        cell.name = CellName(before, cell.row, cell.column);
        cell.heading = before.columns[c].heading;
        before.NamingColumn(cell.row, cell.column, &cell.rowName);
        cell.a = old;
        cell.b = now;
        differences.cells.push_back(std::move(cell));
      }
    }
  }
  // The addresses come from the blocks of `a` alone and are read in both images.
  for (const Block& block : a.Blocks()) {
    for (int address = block.address; address < block.address + block.length; ++address) {
      const int old = a.ReadByte(address);
      const int now = b.ReadByte(address);
      if (old != now) differences.bytes.push_back({address, old, now});
    }
  }
  return differences;
}

std::vector<std::string> DiffImages(const ProgramState& state, const MemoryImage& a,
                                    const MemoryImage& b) {
  const ImageDifferences differences = CompareImages(state, a, b);
  std::vector<std::string> lines;
  auto quoted = [](const std::string& cell) { return "\"" + Utf8FromCp437(cell) + "\""; };
  for (const CellDifference& cell : differences.cells) {
    lines.push_back(cell.name + ": " + quoted(cell.a) + " -> " + quoted(cell.b));
  }
  for (const ByteDifference& byte : differences.bytes) {
    char text[40];
    std::snprintf(text, sizeof text, "byte 0x%04X: %02X -> %02X", byte.address, byte.a, byte.b);
    lines.push_back(text);
  }
  return lines;
}

}  // namespace sw7240
