/*
 * Renders the requested screens one after another, in the order of the codes, and copies each
 * table into a sheet of its own, marking for each cell whether it can be edited and whether it
 * applies. The state is left holding the last screen drawn.
 */
#include "cli/table_workbook.h"

#include "base/cp437.h"
#include "cli/options.h"
#include "cli/table_cells.h"

namespace sw7240 {

std::vector<WorkbookSheet> TablesAsWorkbook(ProgramState& state,
                                            const std::vector<int>& screenCodes) {
  std::vector<WorkbookSheet> sheets;
  for (int code : screenCodes) {
    const ScreenTable table = RenderScreen(state, code);
    WorkbookSheet sheet;
    sheet.name = std::string(ScreenNameByCode(code));
    for (const TableColumn& column : table.columns) sheet.headings.push_back(column.heading);
    // The label column on the left stays in view, as the screen's frozen part does.
    if (!table.columns.empty() && table.columns.front().field < 0) sheet.frozenColumns = 1;
    for (const std::vector<std::string>& cells : table.cells) {
      std::vector<WorkbookCell> row;
      for (size_t c = 0; c < table.columns.size(); ++c) {
        WorkbookCell cell;
        cell.text = Utf8FromCp437(cells[c]);
        cell.editable = table.columns[c].field >= 0;
        // A value cell of hyphens alone does not apply: "---" gives false, while "-5", an empty
        // cell and a label cell give true.
        cell.applies =
            !cell.editable || cell.text.empty() || cell.text.find_first_not_of('-') != std::string::npos;
        row.push_back(std::move(cell));
      }
      sheet.rows.push_back(std::move(row));
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

}  // namespace sw7240
