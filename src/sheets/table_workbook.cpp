// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/table_workbook.h"

#include <algorithm>
#include <map>

#include "base/cp437.h"
#include "base/text.h"
#include "radio/cell_values.h"
#include "sheets/screen_names.h"
#include "sheets/table_cells.h"
#include "tables/table_view.h"

namespace sw7240 {

namespace {

// Empty cells up to `count` at the end of a row, each with its reference.
void WidenRow(std::vector<ImportCell>& cells, const std::string& where, int row, size_t count) {
  while (cells.size() < count) {
    ImportCell empty;
    empty.where = where + ", cell " + CellReference(row, static_cast<int>(cells.size()) + 1);
    cells.push_back(std::move(empty));
  }
}

// A sheet's cells by row (rows without a cell left out), each row from column A, with the
// empty cells between filled in.
std::map<int, std::vector<ImportCell>> SheetRows(const WorkbookSheetValues& sheet) {
  const std::string where = "sheet " + sheet.name;
  std::map<int, std::vector<ImportCell>> rows;
  for (const WorkbookCellValue& cell : sheet.cells) {
    std::vector<ImportCell>& cells = rows[cell.row];
    WidenRow(cells, where, cell.row, static_cast<size_t>(cell.column));
    ImportCell& into = cells[static_cast<size_t>(cell.column - 1)];
    into.text = cell.value.text;
    into.kind = cell.value.kind;
    into.formula = cell.value.formula;
  }
  return rows;
}

// The texts of a sheet's rows: the first its heading, the others under it.
std::vector<std::vector<std::string>> RowTexts(const std::map<int, std::vector<ImportCell>>& rows) {
  std::vector<std::vector<std::string>> texts;
  for (const auto& [number, cells] : rows) texts.push_back(CellTexts(cells));
  return texts;
}

bool HoldsCsvLayout(const std::map<int, std::vector<ImportCell>>& rows) {
  const auto first = rows.find(1);
  return first != rows.end() && IsScreenHeading(first->second);
}

// The sections of a workbook's sheets, or the first fault. A sheet named as a screen is that
// screen; a workbook of one sheet with the CSV's layout (a CSV opened and saved as a
// workbook) is read as that CSV.
bool WorkbookSections(const ProgramState& state, const WorkbookValues& workbook,
                      std::vector<ImportSection>& sections, std::string& error) {
  if (!workbook.error.empty()) {
    error = workbook.error;
    return false;
  }
  const size_t sheetsInUse =
      std::count_if(workbook.sheets.begin(), workbook.sheets.end(),
                    [](const WorkbookSheetValues& sheet) { return !sheet.cells.empty(); });
  for (const WorkbookSheetValues& sheet : workbook.sheets) {
    const std::string where = "sheet " + sheet.name;
    if (sheet.cells.empty()) continue;  // an empty sheet of the user's own is no harm
    if (!sheet.mergedRanges.empty()) {
      error = where + ", cells " + sheet.mergedRanges.front() +
              ": merged cells; unmerge them so that each value has a cell of its own";
      return false;
    }
    std::map<int, std::vector<ImportCell>> rows = SheetRows(sheet);
    if (HoldsCsvLayout(rows)) {
      if (sheetsInUse > 1) {
        error = where +
                ": the layout of the CSV (SCREEN in cell A1) beside other sheets; save "
                "this sheet as CSV and import that";
        return false;
      }
      std::vector<ImportRecord> records;
      size_t width = 0;  // of the last heading: a sheet keeps no empty cell at a row's end
      for (auto& [number, cells] : rows) {
        if (IsScreenHeading(cells)) width = cells.size();
        WidenRow(cells, where, number, width);
        records.push_back({where + ", row " + std::to_string(number), std::move(cells)});
      }
      return SectionsOfRecords(records, sections, error);
    }
    if (ScreenCodeByName(sheet.name) == 0) {
      const std::vector<int> screens = LikelyScreens(state, RowTexts(rows));
      error = where + ": not one of the screens (" + ScreenNameList() + ")";
      error += screens.empty()
                   ? "; give each sheet its screen's name, and keep notes out of the workbook"
                   : "; it holds screen " + ScreenNamesText(screens) +
                         ": give the sheet that name again";
      return false;
    }
    ImportSection section;
    section.where = where + ", row 1";
    section.screenName = sheet.name;
    // Rows without a value are left out, as the empty records of a CSV are.
    for (auto& [number, cells] : rows) {
      if (number == 1) {
        section.heading = CellTexts(cells);
        continue;
      }
      if (IsBlankRecord(cells)) continue;
      WidenRow(cells, where, number, section.heading.size());
      ImportRow row;
      row.where = where + ", row " + std::to_string(number);
      row.screenName = sheet.name;
      row.cells = std::move(cells);
      section.rows.push_back(std::move(row));
    }
    sections.push_back(std::move(section));
  }
  if (sections.empty()) {
    error = "the workbook has no sheet named as a screen (" + ScreenNameList() + ")";
    return false;
  }
  return true;
}

}  // namespace

std::vector<WorkbookSheet> TablesAsWorkbook(ProgramState& state,
                                            const std::vector<int>& screenCodes) {
  std::vector<WorkbookSheet> sheets;
  for (int code : screenCodes) {
    const TableModel table = BuildTableModel(state, state.image, code);
    const CodecContext context = MakeCodecContext(state, code);
    const std::vector<FieldDef>& fields = state.tables.Fields(code);
    WorkbookSheet sheet;
    sheet.name = std::string(ScreenNameByCode(code));
    for (const TableColumn& column : table.columns) sheet.headings.push_back(column.heading);
    // The label column on the left stays in view, as the screen's frozen part does.
    if (!table.columns.empty() && table.columns.front().field < 0) sheet.frozenColumns = 1;
    for (size_t r = 0; r < table.cells.size(); ++r) {
      const int row = static_cast<int>(r);
      std::vector<WorkbookCell> cells;
      for (size_t c = 0; c < table.columns.size(); ++c) {
        WorkbookCell cell;
        cell.text = Utf8FromCp437(table.cells[r][c].text);
        const int f = table.columns[c].field;
        if (f >= 0) {
          const int fieldCode = fields[static_cast<size_t>(f)].fieldCode;
          cell.editable = true;
          cell.applies = table.cells[r][c].applies;
          if (cell.applies) {
            const CellInput input = DescribeCellInput(state.image, context, fieldCode, row);
            // A drop-down only where the choices are all the cell takes; a memory channel
            // also takes any channel typed.
            if (input.kind == CellInputKind::kChoice || input.kind == CellInputKind::kQuickChoice) {
              for (const std::string& choice : CellChoices(state.image, context, fieldCode, row)) {
                cell.choices.push_back(Utf8FromCp437(Trimmed(choice)));
              }
            }
            // The title names the row (a setting, a channel) and the column, as messages do:
            // "HAILER", "CH No. 16, CH INH".
            const std::string& heading = table.columns[c].heading;
            cell.ruleTitle = heading;
            for (size_t l = c; l-- > 0;) {
              if (table.columns[l].field >= 0) continue;
              const std::string label = Utf8FromCp437(table.cells[r][l].text);
              if (!label.empty()) {
                cell.ruleTitle = heading == "VALUE"
                                     ? label
                                     : table.columns[l].heading + " " + label + ", " + heading;
              }
              break;
            }
            cell.ruleTitle = cell.ruleTitle.substr(0, 32);
            cell.rule = ("Takes " + input.rule).substr(0, 255);
          }
        }
        cells.push_back(std::move(cell));
      }
      sheet.rows.push_back(std::move(cells));
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

ImportResult ImportWorkbook(ProgramState& state, const WorkbookValues& workbook) {
  std::vector<ImportSection> sections;
  std::string error;
  if (!WorkbookSections(state, workbook, sections, error)) return ImportResult{{error}, 0};
  return ImportSections(state, sections);
}

}  // namespace sw7240
