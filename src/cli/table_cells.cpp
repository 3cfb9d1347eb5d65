/*
 * Turns the screen definitions and a memory image into rows of text cells, and compares two images
 * through them. PrepareTableState has to fill the state first, as the other functions read its
 * tables. RenderScreen then draws one screen into the ScreenLines held in the state and cuts them
 * at the columns ScreenColumns finds, so each rendering replaces the one before. DiffImages
 * renders both images this way and names changed cells with CellName before it compares single
 * bytes.
 */
#include "cli/table_cells.h"

#include <cstdio>

#include "base/cp437.h"
#include "base/definition_data.h"
#include "base/text.h"
#include "cli/options.h"
#include "core/status.h"
#include "radio/channel_labels.h"
#include "tables/table_view.h"

namespace sw7240 {

namespace {

constexpr char kHorizontalRule = '\xCD';  // "═" in code page 437

// Characters count from 1 and both ends are included: 4 to 6 starts at index 3 and takes three. A
// line that ends before first gives an empty string, one that ends inside the range gives what it
// has.
std::string Slice(const std::string& line, int first, int last) {
  const size_t from = static_cast<size_t>(first - 1);
  if (from >= line.size()) return {};
  return line.substr(from, static_cast<size_t>(last - first + 1));
}

}  // namespace

void PrepareTableState(ProgramState& state) {
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, state.image);
  ReadErrorTexts(state);
  state.colorDisplay = true;
  LoadTableScreens(state);
  state.channelLabels = BuildChannelLabels();
}

std::vector<TableColumn> ScreenColumns(const ProgramState& state, int screenCode) {
  const ScreenDef& def = state.tables.Screen(screenCode);
  const std::vector<FieldDef>& fields = state.tables.Fields(screenCode);
  const std::string& rule = def.frameLines[static_cast<size_t>(def.headerLines)];
  std::vector<TableColumn> columns;
  const int width = static_cast<int>(rule.size());
  // p counts characters from 1. A rule of "-- ---" gives the columns 1-2 and 4-6.
  for (int p = 1; p <= width;) {
    const auto isRule = [&](int q) {
      const char c = rule[static_cast<size_t>(q - 1)];
      return c == kHorizontalRule || c == '-';
    };
    if (!isRule(p)) {
      ++p;
      continue;
    }
    TableColumn column;
    column.first = p;
    while (p <= width && isRule(p)) ++p;
    column.last = p - 1;
    for (int line = 2; line < def.headerLines; ++line) {
      const std::string part =
          Trimmed(Slice(def.frameLines[static_cast<size_t>(line)], column.first, column.last));
      if (part.empty()) continue;
      // A part ending in a hyphen is joined without a blank: "LOCK-" over "OUT" reads "LOCK-OUT",
      // while "CH" over "No." reads "CH No.".
      if (!column.heading.empty() && column.heading.back() != '-') column.heading += ' ';
      column.heading += part;
    }
    if (column.heading.empty()) column.heading = "VALUE";
    // When several fields lie in one column, the last in the list is kept.
    for (size_t f = 0; f < fields.size(); ++f) {
      if (fields[f].column >= column.first && fields[f].column <= column.last) {
        column.field = static_cast<int>(f);
      }
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

ScreenTable RenderScreen(ProgramState& state, int screenCode) {
  ScreenTable table;
  table.screenCode = screenCode;
  BuildScreenLines(state, screenCode);
  FillScreenLines(state, screenCode);
  table.columns = ScreenColumns(state, screenCode);
  const int count = ScreenLineCount(state);
  for (int i = 1; i <= count; ++i) table.lines.push_back(ScreenLine(state, i));
  const ScreenDef& def = state.tables.Screen(screenCode);
  for (int r = 1; r <= def.rowCount; ++r) {
    const std::string line = ScreenLine(state, def.headerLines + r);
    std::vector<std::string> row;
    for (const TableColumn& column : table.columns) {
      row.push_back(Trimmed(Slice(line, column.first, column.last)));
    }
    table.cells.push_back(std::move(row));
  }
  return table;
}

std::string CellName(const ScreenTable& table, int row, int column) {
  const auto& columns = table.columns;
  const size_t c = static_cast<size_t>(column);
  std::string name = "screen " + std::string(ScreenNameByCode(table.screenCode)) + ", row " +
                     std::to_string(row + 1);
  // Walks left over value columns and ends at the first label column even when its text is blank;
  // the name then has no part in brackets.
  for (size_t label = c; label-- > 0;) {
    if (columns[label].field >= 0) continue;
    const std::string& text = table.cells[static_cast<size_t>(row)][label];
    if (!text.empty()) name += " (" + columns[label].heading + " " + text + ")";
    break;
  }
  return name + ", " + columns[c].heading;
}

std::vector<std::string> DiffImages(ProgramState& state, const MemoryImage& a,
                                    const MemoryImage& b) {
  std::vector<std::string> lines;
  if (a.Raw() == b.Raw()) return lines;
  auto quoted = [](const std::string& cell) { return "\"" + Utf8FromCp437(cell) + "\""; };
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) {
    state.image = a;
    const ScreenTable before = RenderScreen(state, code);
    state.image = b;
    const ScreenTable after = RenderScreen(state, code);
    // Columns and row count come from the screen definition, not from the image, so one pair of
    // indexes fits both tables.
    for (size_t r = 0; r < before.cells.size(); ++r) {
      for (size_t c = 0; c < before.columns.size(); ++c) {
        if (before.columns[c].field < 0 || before.cells[r][c] == after.cells[r][c]) continue;
        lines.push_back(CellName(before, static_cast<int>(r), static_cast<int>(c)) + ": " +
                        quoted(before.cells[r][c]) + " -> " + quoted(after.cells[r][c]));
      }
    }
  }
  // The blocks of a set the addresses read in both images. A block at 0x0020 with 4 bytes covers
  // 0x0020 to 0x0023.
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
