// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the table screen records (core/table_set.h) from the definition data
// (data/screens.txt), and the checks a well-formed definition passes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/table_set.h"

namespace sw7240 {

// Box-drawing characters of code page 437 replaced by "+", "-" and "|"; same length.
std::string ToAsciiFrame(std::string_view text);

class DefinitionReader;

// One stored definition as read: its screen record, fields and row texts. With
// colorDisplay false the frames and row texts are read in their ASCII form.
struct StoredDefinition {
  ScreenDef def;
  std::vector<FieldDef> fields;
  RowTexts rows;
  std::vector<TableColumn> columns;
};
StoredDefinition ReadStoredDefinition(DefinitionReader& reader, bool colorDisplay);
// Reads the screen list and the six definitions of `text` into the nine screens.
TableSet ReadTableSet(std::string_view text, bool colorDisplay);

// What breaks the rules of a well-formed definition (empty when it is well formed).
std::vector<std::string> CheckScreenDef(const ScreenDef& def, const std::vector<FieldDef>& fields,
                                        const std::vector<TableColumn>& columns);

}  // namespace sw7240
