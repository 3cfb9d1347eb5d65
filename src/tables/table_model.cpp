// SPDX-License-Identifier: GPL-3.0-or-later
#include "tables/table_model.h"

#include "base/text.h"
#include "radio/cell_values.h"
#include "tables/screen_def.h"
#include "tables/table_view.h"

namespace sw7240 {

// Searches from column - 1 leftwards, so `column` may be at most the number of columns. `name` is
// left untouched when nullptr is returned.
const TableColumn* TableModel::NamingColumn(int row, int column, std::string* name) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  for (int c = column; c-- > 0;) {
    const TableColumn& candidate = columns[static_cast<size_t>(c)];
    if (!candidate.NamesRows()) continue;
    if (name != nullptr) *name = cells[static_cast<size_t>(row)][static_cast<size_t>(c)].text;
    return &candidate;
  }
  return nullptr;
}

TableModel BuildTableModel(const ProgramState& state, const MemoryImage& image, int screenCode) {
  const ScreenDef& def = state.tables.Screen(screenCode);
  std::vector<FieldDef> fields = state.tables.Fields(screenCode);
  const CodecContext context = MakeCodecContext(state, screenCode);
  TableModel model;
  model.screenCode = screenCode;
  model.columns = state.tables.Columns(screenCode);
  std::vector<std::string> lines = ComposeTableLines(def, state.tables.Rows(screenCode));
  FillTableLines(lines, def, fields, image, context);
  model.lines.assign(lines.begin() + 1, lines.end());
  if (!model.lines.empty()) model.title = FrameTitle(model.lines.front());
  for (int r = 1; r <= def.rowCount; ++r) {
    const std::string& line = lines[static_cast<size_t>(def.headerLines + r)];
    std::vector<TableCell> row;
    for (const TableColumn& column : model.columns) {
      TableCell cell;
      cell.shown = CellText(line, column.first, column.last - column.first + 1);
      cell.text = Trimmed(cell.shown);
      if (!column.NamesRows() && static_cast<size_t>(column.field) < fields.size()) {
        cell.applies =
            CellApplies(image, context, fields[static_cast<size_t>(column.field)].fieldCode, r - 1);
      }
      row.push_back(std::move(cell));
    }
    model.cells.push_back(std::move(row));
  }
  return model;
}

std::string FrameTitle(std::string_view frameLine) {
  const size_t open = frameLine.find('[');
  const size_t close = open == std::string_view::npos ? open : frameLine.find(']', open);
  if (close == std::string_view::npos) return {};
  return std::string(frameLine.substr(open + 1, close - open - 1));
}

std::string PlainLine(std::string_view line) {
  std::string text = ToAsciiFrame(line);
  // For a blank line npos + 1 wraps to 0 and everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace sw7240
