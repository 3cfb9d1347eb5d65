// SPDX-License-Identifier: GPL-3.0-or-later
// A spreadsheet workbook (.xlsx) of tables, written with libxlsxwriter.
//
// Every value is a text cell in a text-formatted column, so that a spreadsheet keeps leading
// zeros, "-05:30" and "156.0250" as they are, also when the user types over them. Headings are
// bold and frozen at the top; columns are as wide as their longest text. A cell with a list of
// choices carries a drop-down of exactly those choices; a typed cell carries an input message
// with its rule; a cell that does not apply is grey. The sheets are protected without a
// password, which locks the headings, the labels and the grey cells and leaves the values
// editable.
#pragma once

#include <string>
#include <vector>

namespace sw7240 {

struct WorkbookCell {
  std::string text;                  // UTF-8
  bool editable = false;             // a value the user may change (else a label, locked)
  bool applies = true;               // false: grey and locked
  std::vector<std::string> choices;  // a drop-down of these; a blank choice allows an empty cell
  std::string ruleTitle;             // the input message of the cell (title up to 32 characters)
  std::string rule;                  // (message up to 255 characters)
};

struct WorkbookSheet {
  std::string name;  // up to 31 characters, none of []:*?/\ .
  std::vector<std::string> headings;
  std::vector<std::vector<WorkbookCell>> rows;  // as many cells a row as headings
  int frozenColumns = 0;                        // leftmost columns that stay when scrolling
};

// The bytes of the .xlsx file; false and a reason in `error` when libxlsxwriter refuses.
bool WriteWorkbook(const std::vector<WorkbookSheet>& sheets, std::string& bytes,
                   std::string& error);

}  // namespace sw7240
