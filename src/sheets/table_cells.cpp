// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/table_cells.h"

#include <cstdio>

#include "base/cp437.h"
#include "sheets/screen_names.h"
#include "tables/screen_def.h"

namespace sw7240 {

std::string CellName(const TableModel& table, int row, int column) {
  std::string name = "screen " + std::string(ScreenNameByCode(table.screenCode)) + ", row " +
                     std::to_string(row + 1);
  std::string rowName;
  if (const TableColumn* naming = table.NamingColumn(row, column, &rowName)) {
    if (!rowName.empty()) name += " (" + naming->heading + " " + rowName + ")";
  }
  return name + ", " + table.columns[static_cast<size_t>(column)].heading;
}

std::vector<std::string> DiffImages(const ProgramState& state, const MemoryImage& a,
                                    const MemoryImage& b) {
  std::vector<std::string> lines;
  if (a.Raw() == b.Raw()) return lines;
  auto quoted = [](const std::string& cell) { return "\"" + Utf8FromCp437(cell) + "\""; };
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) {
    const TableModel before = BuildTableModel(state, a, code);
    const TableModel after = BuildTableModel(state, b, code);
    for (size_t r = 0; r < before.cells.size(); ++r) {
      for (size_t c = 0; c < before.columns.size(); ++c) {
        const std::string& old = before.cells[r][c].text;
        const std::string& now = after.cells[r][c].text;
        if (before.columns[c].NamesRows() || old == now) continue;
        lines.push_back(CellName(before, static_cast<int>(r), static_cast<int>(c)) + ": " +
                        quoted(old) + " -> " + quoted(now));
      }
    }
  }
  for (const Block& block : a.Blocks()) {
    for (int address = block.address; address < block.address + block.length; ++address) {
      const int old = a.ReadByte(address);
      const int now = b.ReadByte(address);
      if (old == now) continue;
      char text[40];
      std::snprintf(text, sizeof text, "byte 0x%04X: %02X -> %02X", address, old, now);
      lines.push_back(text);
    }
  }
  return lines;
}

}  // namespace sw7240
