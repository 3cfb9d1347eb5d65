// SPDX-License-Identifier: GPL-3.0-or-later
// CSV of the table screens: written by --export, read back by --import.
//
// Each screen is a section: a heading record ("SCREEN" and the screen's column headings),
// then one record per table row (the screen's name and its cells). The separator is a comma,
// a semicolon or a tab; import recognises it from the heading record and takes the records
// as spreadsheets save them (padded with empty fields to the widest section), then applies
// them with the rules of ImportSections.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "sheets/table_import.h"

namespace sw7240 {

// The CSV of the given screens of state.image.
std::string ExportCsv(ProgramState& state, const std::vector<int>& screenCodes,
                      char separator = ',');

// Applies the CSV to state.image; the image is changed only when no error was found.
ImportResult ImportCsv(ProgramState& state, std::string_view csvText);

}  // namespace sw7240
