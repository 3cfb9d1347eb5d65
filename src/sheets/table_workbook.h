// SPDX-License-Identifier: GPL-3.0-or-later
// The table screens as a workbook: one sheet per screen, named as the --screen names, with the
// screen's column headings on top and one row per table row, in the columns of the CSV less
// its first (the sheet names the screen). Import reads the sheets named as screens back into
// the sections of ImportSections; a cell's place in messages is its sheet and reference.
#pragma once

#include <vector>

#include "core/state.h"
#include "sheets/table_import.h"
#include "sheets/workbook_reader.h"
#include "sheets/workbook_writer.h"

namespace sw7240 {

std::vector<WorkbookSheet> TablesAsWorkbook(ProgramState& state,
                                            const std::vector<int>& screenCodes);

// Applies the workbook to state.image; the image is changed only when no error was found.
ImportResult ImportWorkbook(ProgramState& state, const WorkbookValues& workbook);

}  // namespace sw7240
