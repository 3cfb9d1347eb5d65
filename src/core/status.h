// SPDX-License-Identifier: GPL-3.0-or-later
// Row 25: the status line with the pending error, and the error texts.
#pragma once

#include <string>
#include <string_view>

#include "core/state.h"

namespace sw7240 {

inline constexpr std::string_view kProductString = "SW-7240(FOR MR-K830)";

// Shows "ERROR: <text>" for a pending LastError (black on bright white), else `text`;
// writes the "[ ESC ]..Top Menu" hint when only a table is open; clears LastError.
void ShowStatus(ProgramState& state, std::string_view text);
// ShowStatus with the current file name in upper case, as every turn of the program shows it.
void ShowFileStatus(ProgramState& state);
// Writes row 25 in the given colours, the product string ending in column 78.
void WriteStatusRow(ProgramState& state, int foreground, int background, std::string_view text);
// Text of an error number; empty for numbers without text or outside 1-78.
const std::string& ErrorText(const ProgramState& state, int number);
// Reads the 78 error texts of the definition data.
void ReadErrorTexts(ProgramState& state);

}  // namespace sw7240
