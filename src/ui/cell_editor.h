// SPDX-License-Identifier: GPL-3.0-or-later
// The codec's cell editor on the screen: turns the keys typed on a table cell into a value,
// through the option chooser and the line editor, and hands it to the codec's value call.
//
// The cell says what it takes (radio/cell_values.h, CellInput); the keys do here what they do
// on every cell of its kind:
// - a choice: Space the next choice, Backspace the one before, a character of the choices
//   picks by it (or opens a typed entry on wide choices), Enter keeps the one shown; the
//   choice is stored when the edit ends with Enter, Space, Backspace or a character of the
//   choices. A quick choice takes a one-character choice typed alone at once, and opens the
//   chooser only on the other characters of its choices, Space and Backspace.
// - an entry: the line editor opens empty with the first key; Enter stores what it holds.
// - a switched entry: Space and Backspace switch the value on or off; a starting character
//   opens the entry; Enter, Space or Backspace store the entry, or the cell's text for
//   storing without one.
// - a memory channel: Space and Backspace step through the slot's choices, a starting
//   character opens an entry (begun with a digit, it keeps the plan shown); Enter stores the
//   channel named, or takes back the one shown when the entry names none; INHIBIT and WX
//   typed where the slot takes neither end the edit with an empty key and store nothing.
// Every edit of a protected memory channel slot leaves its check byte right.
#pragma once

#include <string>

#include "core/state.h"
#include "radio/codec.h"

namespace sw7240 {

// Edits the cell whose first character is under the cursor, `key` the first key. Returns the
// key that ended the edit. The cursor is back on the cell's first character afterwards.
std::string EditCell(ProgramState& state, const CodecContext& context, int fieldCode, int row,
                     const std::string& key);

}  // namespace sw7240
