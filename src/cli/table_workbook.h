// The table screens as a workbook: one sheet per screen, named as the --screen names, with the
// screen's column headings on top and one row per table row, in the columns of the CSV less
// its first (the sheet names the screen).
#pragma once

#include <vector>

#include "cli/workbook_writer.h"
#include "core/state.h"

namespace sw7240 {

std::vector<WorkbookSheet> TablesAsWorkbook(ProgramState& state,
                                            const std::vector<int>& screenCodes);

}  // namespace sw7240
