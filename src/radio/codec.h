// SPDX-License-Identifier: GPL-3.0-or-later
// The field codec: every cell of every table screen, decoded from and encoded into the
// memory image. It knows nothing of screens or keys: the table screens ask it for a cell's
// text, and the editors that collect a value from the user (ui/) and the spreadsheet import
// hand it a value (radio/cell_values.h).
#pragma once

#include <string>

#include "radio/memory_image.h"

namespace sw7240 {

// What the codec needs to know besides the image.
struct CodecContext {
  int screenCode = 61;                         // last code of the menu path: 61-69
  const std::string* channelLabels = nullptr;  // 258 labels of 4 characters
};

// Where a cell lives in the image on the current screen. bit is the column's bit (3, 2, 1, 0
// for CH INH, LOCK-OUT, LOW PWR, DUP; the bit of a single-bit common setting); the bit used
// is bit + nibbleOffset (4 on the USA screens 64, 66 and 68). Cells that never apply to
// their row are notApplicable; on the Memory channel screen whether LOW PWR and DUP apply
// also depends on the channel stored, which only the image tells.
struct ResolvedField {
  int address = 0;
  int bit = 0;
  int nibbleOffset = 0;
  bool notApplicable = true;
};
ResolvedField ResolveField(const CodecContext& context, int fieldCode, int row);
// Whether an edit of this field decides which other cells of its row apply (the CHANNEL
// cells of the Memory channel screen): the whole row is shown again after it.
bool EditDecidesRow(int fieldCode);

// Text of a cell, exactly `width` characters (the common settings set width to 10).
// A cell that does not apply shows width "-". Never changes the image.
std::string DisplayField(const MemoryImage& image, const CodecContext& context, int fieldCode,
                         int row, int& width);
// Characters 32 to 127: what the free-form entry fields accept.
std::string PrintableCharacters();

// Position (1-based) of the first slot of `list` equal to `item`, ignoring case; slots are
// item.size() wide. 0 when none matches or item is empty.
int FindListEntry(const std::string& list, const std::string& item);
// Fixed layout of a number text: integer part right-aligned in w places, then the separator
// and f fraction digits. Empty when the fraction holds the separator again.
std::string FormatFixedPoint(const std::string& number, int w, int f, char separator = '.');

}  // namespace sw7240
