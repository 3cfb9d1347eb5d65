// CSV of the table screens: written by --export, read back by --import.
//
// Each screen is a section: a heading record ("SCREEN" and the screen's column headings),
// then one record per table row (the screen's name and its cells). Importing changes only
// the cells whose value differs from what the image shows; each such value is stored through
// the codec's value call (radio/cell_values.h) with the checks of an edit on the screen, and
// must come out showing that value, or it is refused with its rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/table_cells.h"
#include "core/state.h"

namespace sw7240 {

// The CSV of the given screens of state.image.
std::string ExportCsv(ProgramState& state, const std::vector<int>& screenCodes,
                      char separator = ',');

struct ImportResult {
  std::vector<std::string> errors;  // "line N: ..."; empty when every value passed
  int changedCells = 0;             // cells whose value was stored
};
// Applies the CSV to state.image; the image is changed only when no error was found.
ImportResult ImportCsv(ProgramState& state, std::string_view csvText);

// Whether two cell texts say the same: equal without regard to letter case and to the
// number of blanks between words, or the same number, or the same hours and minutes.
bool SameCellValue(std::string_view a, std::string_view b);

}  // namespace sw7240
