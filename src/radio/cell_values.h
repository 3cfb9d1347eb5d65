// SPDX-License-Identifier: GPL-3.0-or-later
// The value of every table cell: what it shows, what it takes, and storing a text.
//
// How it works: a cell is named by its screen (the CodecContext), its field code and its row
// (0-based). Every call reads the memory image and nothing else; only the store calls change
// it. The editors on the screen (ui/) turn keys into a text and hand it to StoreCellText,
// and so does the spreadsheet import: both go through the same checks. The calls know no
// keys; CellInput tells an editor what kind of value the cell takes, in which place and of
// which characters, so that the editor can collect one.
//
// A store either writes the value (and the check byte of a protected memory channel record)
// and lists every byte it wrote, or writes nothing and says why in words, with the rule of the
// values the cell takes ("a frequency from 100 to 199.9875 MHz in steps of 12.5 kHz").
//
// - CellText: the cell's text, as wide as its cell ("-" all through where it does not apply).
// - CellApplies: whether the cell applies to its row (on the Memory channel screen LOW PWR
//   and DUP also depend on the channel stored).
// - DescribeCellInput: how the cell takes a value, its choices and its rule.
// - CellChoices: the choices of a list cell as the user names them (blank for a blank one).
// - StoreCellText: stores a text with every check, or refuses it.
// - ShownAfter: what the cell would show if the text were stored (the image unchanged); two
//   texts mean the same value when they show the same ("156.025" and "156.0250", "INT16" and
//   "INT  16", case and blanks).
// - CellMemory: the bits of the image the cell's value lives in, to find cells on the same
//   memory (the free channel frequencies show on two screens).
// - ToggleCell, StoreShownText, UpdateCheckBytes: what the interactive edit does besides
//   storing a text (switching a timer or an identity on and off, taking back the value shown,
//   keeping a protected record's check byte right after every edit).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "radio/codec.h"
#include "radio/memory_image.h"

namespace sw7240 {

struct ByteWrite {
  int address = 0;
  int value = 0;
  bool operator==(const ByteWrite&) const = default;
};

struct CellRefusal {
  // Follows the text quoted: "is longer than the 8 characters the cell takes", "holds the
  // character \",\", which the cell does not take (it takes .0123456789)", "is not one of the
  // choices", "is out of range".
  std::string reason;
  std::string rule;  // what the cell takes: "ten digits or OFF", "one of ENABLE, DISABLE"
  // The text is of a value the column takes, but not on this row (INHIBIT or a WX channel
  // on CH16, DSCM and DSCS).
  bool notOnThisRow = false;
};

struct CellStore {
  bool stored = false;
  std::vector<ByteWrite> writes;  // each byte written, once, with its last value
  CellRefusal refusal;            // when nothing was stored
};

enum class CellInputKind {
  kNone,           // the cell does not apply
  kChoice,         // one of `choices`; the chooser opens on `current`
  kQuickChoice,    // as kChoice, but a one-character choice is taken by typing it alone
  kEntry,          // a typed entry of `entryWidth` characters of `entryCharacters`
  kSwitchedEntry,  // an entry that starts with one of `entryStarters`, or switched on and off
  kChannel,        // a memory channel: one of `choices`, or a typed channel
};

struct CellInput {
  CellInputKind kind = CellInputKind::kNone;
  std::string rule;     // the values the cell takes, in words
  int column = 0;       // where the chooser or the entry lies, from the cell's first character
  std::string choices;  // choiceWidth characters each, laid end to end
  int choiceWidth = 0;
  std::string current;  // the choice shown now (the first when the stored value has none)
  int entryWidth = 0;
  std::string entryCharacters;  // upper case; a lower-case letter counts as its capital
  std::string entryStarters;    // kSwitchedEntry, kChannel: the characters an entry begins with
  std::string withoutEntry;     // kSwitchedEntry: stored when the value is taken without entry
  std::string digitEntry;       // kChannel: an entry begun with a digit starts with it
};

std::string CellText(const MemoryImage& image, const CodecContext& context, int fieldCode, int row);
bool CellApplies(const MemoryImage& image, const CodecContext& context, int fieldCode, int row);
CellInput DescribeCellInput(const MemoryImage& image, const CodecContext& context, int fieldCode,
                            int row);
std::vector<std::string> CellChoices(const MemoryImage& image, const CodecContext& context,
                                     int fieldCode, int row);

CellStore StoreCellText(MemoryImage& image, const CodecContext& context, int fieldCode, int row,
                        std::string_view text);

struct ShownValue {
  bool taken = false;
  std::string text;     // what the cell would show, when taken
  CellRefusal refusal;  // why not, otherwise
};
ShownValue ShownAfter(const MemoryImage& image, const CodecContext& context, int fieldCode, int row,
                      std::string_view text);

struct MemoryBits {
  int address = 0;
  int mask = 0xFF;
  bool operator==(const MemoryBits&) const = default;
};
std::vector<MemoryBits> CellMemory(const CodecContext& context, int fieldCode, int row);

// Switches the T.O.T. timer on or off keeping its time, an identity on (as 0000000000) or off.
// Other cells store nothing.
CellStore ToggleCell(MemoryImage& image, const CodecContext& context, int fieldCode, int row);
// Stores again the value the cell shows, as Enter on an unchanged cell does: a value read from
// a file comes out in its normal form (a channel code out of range as channel 16), without the
// rules of the row (a protected slot keeps an INHIBIT or a WX channel it holds); a value the
// cell cannot show whole (a WX number beyond the ten channels) stays as it is.
CellStore StoreShownText(MemoryImage& image, const CodecContext& context, int fieldCode, int row);
// Makes the check byte of the protected memory channel record the cell belongs to right (an
// interactive edit does so whether or not it stored anything). Other cells: nothing.
CellStore UpdateCheckBytes(MemoryImage& image, const CodecContext& context, int fieldCode, int row);

}  // namespace sw7240
