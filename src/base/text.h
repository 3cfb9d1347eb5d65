// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers for the fixed-width, blank-padded texts of screens, files and tables.
#pragma once

#include <string>
#include <string_view>

namespace sw7240 {

// Text without leading and trailing blanks.
std::string Trimmed(std::string_view text);
// The same, as a view into the text.
std::string_view TrimmedView(std::string_view text);
// ASCII letters in upper (lower) case; other bytes (code page 437 letters too) as they are.
std::string UpperCased(std::string_view text);
std::string LowerCased(std::string_view text);
// Whether text is one or more of the digits 0-9 and nothing else.
bool AllDigits(std::string_view text);
// Upper case, blanks around removed and runs of blanks made one: how values are compared.
std::string NormalizedText(std::string_view text);
// Text padded with blanks on the right to at least `width` characters (never cut).
std::string PaddedTo(std::string text, size_t width);
// The last `width` characters of `width` blanks followed by text.
std::string RightAligned(std::string_view text, int width);
// A file or device name as messages print it: as it is, unless it holds a control character
// (C0, DEL, C1) or bytes that are not UTF-8; then quoted as $'...' with those bytes escaped,
// as ls does, so that no name can move the cursor or clear the user's screen.
std::string ShownName(std::string_view name);
// A message line as it may reach a terminal: control characters and bytes that are not UTF-8
// (from a file's cells, a command-line word) written as backslash escapes, the rest as it is.
std::string ControlsEscaped(std::string_view text);

}  // namespace sw7240
