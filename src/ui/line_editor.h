// SPDX-License-Identifier: GPL-3.0-or-later
// The two small editors behind every typed value: the line editor and the option chooser.
//
// Both draw where the caller left the cursor, in the colour the caller set. The line editor
// keeps its text exactly maxLength characters long, inserts or overwrites as the program-wide
// OverwriteMode (state.tables.overwriteMode) says, and shows the mode by the cursor shape:
// scan lines 1-15 overwriting, 6-15 inserting. A paste (keys.h) is typed into the line editor
// as far as its first line end and the field's room go.
#pragma once

#include <string>

#include "core/state.h"

namespace sw7240 {

// Edits `text` (made maxLength characters long) in a field of visibleWidth columns at the
// cursor, until Esc or Enter, which it returns (and leaves in key). `key` is the first key
// to act on, or "" for none: a first key that is neither an editing key nor an allowed
// character is returned at once with nothing drawn. A key is allowed when its upper-case
// form is in `allowed`. cursor (1-based, 0 means 1) and scroll let a caller resume an edit;
// the view never leaves the cursor on the field's left edge while characters lie before it.
// On return the cursor is back on the field's first column and hidden.
std::string EditLine(ProgramState& state, std::string& text, int maxLength, int visibleWidth,
                     int& cursor, int& scroll, std::string& key, const std::string& allowed);

// Acts on one key for a value that is one of `options` (options of value.size() characters
// each): Space the next option, Backspace the previous, a letter of the options picks it
// (options wider than one character open a typed entry), Enter keeps the value, Esc and
// other keys change nothing. Draws the current option at the cursor first; returns the key
// that ended the step. A value that is not among the options counts as the first option;
// an empty value changes nothing.
std::string ChooseOption(ProgramState& state, const std::string& options, std::string& value,
                         const std::string& key);

// Position (1, 1 + w, ...) of the first option equal to `value` (w = its length), both sides
// without surrounding blanks and ignoring case; 0 when none is.
int FindOption(const std::string& options, const std::string& value);

}  // namespace sw7240
