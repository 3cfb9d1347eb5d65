// SPDX-License-Identifier: GPL-3.0-or-later
// Importing the tables from what a spreadsheet saved: a CSV or a workbook, brought to the same
// sections (a screen, its headings, its rows of cells) and then one set of rules.
//
// The rules: a cell whose value means what the file already holds (156.025 for 156.0250,
// INT16 for INT  16, case and blanks) is unchanged and not stored, so an unchanged cell never
// overrides a changed one that shows the same memory; every other value goes through the
// codec's checks, in file order; two changed cells on the same memory must agree, or both are
// named; and the image changes only when every value passed. Messages name where the value
// is (a line, or a sheet and cell), the screen, row and column, the value given, what the file
// holds and the rule in words, with a hint where a spreadsheet damaged the value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "sheets/workbook_reader.h"

namespace sw7240 {

struct ImportCell {
  std::string text;
  WorkbookValue::Kind kind = WorkbookValue::Kind::kText;
  bool formula = false;
  std::string where;  // "line 18", "sheet int, cell C4"
};

struct ImportRow {
  std::string where;              // "line 18", "sheet int, row 4"
  std::string screenName;         // as the row names it (the first field of a CSV record)
  std::vector<ImportCell> cells;  // the screen's columns, left to right
};

struct ImportSection {
  std::string where;                 // of the heading
  std::string screenName;            // the sheet's name, or that of the section's first row
  std::vector<std::string> heading;  // the column headings, without SCREEN
  std::vector<ImportRow> rows;
};

// A record in the CSV's layout, from a CSV or from a sheet that holds that layout: SCREEN or
// the screen's name in its first cell, then the screen's columns.
struct ImportRecord {
  std::string where;              // "line 18", "sheet boat, row 18"
  std::vector<ImportCell> cells;  // from the first on
};

// Whether the cells hold nothing: every one blank, none a formula.
bool IsBlankRecord(const std::vector<ImportCell>& cells);
// Whether the cells are a heading of the CSV's layout: SCREEN (in any case) in the first.
bool IsScreenHeading(const std::vector<ImportCell>& cells);

// The sections of records in the CSV's layout (records of empty cells skipped), or false
// with the first fault in `error`.
bool SectionsOfRecords(const std::vector<ImportRecord>& records,
                       std::vector<ImportSection>& sections, std::string& error);

// The texts of the cells, in their order.
std::vector<std::string> CellTexts(const std::vector<ImportCell>& cells);

// The screens whose column headings and row names fit these best: one, or several that fit
// alike (int and usa have the same); none when no screen has most of the headings. `rows`
// are in the screen's columns, the first the heading, the others the records under it.
std::vector<int> LikelyScreens(const ProgramState& state,
                               const std::vector<std::vector<std::string>>& rows);
// "int", "int or usa".
std::string ScreenNamesText(const std::vector<int>& screenCodes);

struct ImportResult {
  std::vector<std::string> errors;  // "where: ..."; empty when every value passed
  int changedCells = 0;             // cells stored (0 when the image is as it was)
};

// Applies the sections to state.image; the image changes only when no error was found.
ImportResult ImportSections(ProgramState& state, const std::vector<ImportSection>& sections);

// The hint for a value that a spreadsheet may have damaged, or "": `given` refused where the
// file holds `held`; `takenWithZero` says whether "0" followed by `given` would be taken.
std::string DamageHint(std::string_view given, std::string_view held, bool takenWithZero,
                       bool takenWithPoint);

}  // namespace sw7240
