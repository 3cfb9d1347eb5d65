// The field codec: every cell of every table screen, decoded from and encoded into the
// memory image. It knows nothing of screens or keys beyond the key strings; the editors
// that collect a value from the user are reached through CellEditor, which the table
// system implements on the screen and tests implement with scripted answers.
#pragma once

#include <string>

#include "radio/memory_image.h"

namespace sw7240 {

class CellEditor {
 public:
  virtual ~CellEditor() = default;
  // Option chooser: the options are text.size() characters wide each. text holds the shown
  // option on entry and the chosen one on return; key holds the first key on entry and the
  // key that ended the choice on return. The chooser works at the cell's first column plus
  // columnOffset.
  virtual void ChooseOption(const std::string& options, std::string& text, std::string& key,
                            int columnOffset = 0) = 0;
  // Entry field of `width` characters at the cell's first column plus columnOffset, taking
  // the characters in `allowed`. It starts as `initial` (padded with blanks) with the cursor
  // on position cursorPosition (1-based); key holds the first keystroke on entry and the key
  // that ended the entry on return. Returns the entry text (width characters).
  virtual std::string EditLine(int width, int columnOffset, const std::string& allowed,
                               std::string& key, const std::string& initial = std::string(),
                               int cursorPosition = 1) = 0;
  // Shows text at the cell's first column (the memory channel chooser shows its choice).
  virtual void ShowCell(const std::string& text) { (void)text; }
};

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
// Lets the user choose or type a new value through the editor, stores it when it passes
// every check, keeps check bytes right, and returns the key that ended the edit.
std::string EditField(MemoryImage& image, const CodecContext& context, CellEditor& editor,
                      int fieldCode, int row, std::string& cellText, std::string key);

// Characters 32 to 127: what the free-form entry fields accept.
std::string PrintableCharacters();

// Position (1-based) of the first slot of `list` equal to `item`, ignoring case; slots are
// item.size() wide. 0 when none matches or item is empty.
int FindListEntry(const std::string& list, const std::string& item);
// Fixed layout of a number text: integer part right-aligned in w places, then the separator
// and f fraction digits. Empty when the fraction holds the separator again.
std::string FormatFixedPoint(const std::string& number, int w, int f, char separator = '.');

// Flag cells (CH INH, LOCK-OUT, LOW PWR, DUP): their option lists, display and edit on one
// bit of one byte. optionList is " I", " L", " P" or "D ".
std::string FlagOptionList(int fieldCode);
std::string DisplayFlagCell(const MemoryImage& image, int fieldCode, int bit, int address);
std::string EditFlagCell(MemoryImage& image, CellEditor& editor, int fieldCode, int bit,
                         int address, std::string& cellText, std::string key);

// The cell families, each in a file of its own, reached from DisplayField / EditField.
// Free channel frequencies: field codes 15 (RX) and 16 (TX) on screens 67 and 68.
std::string DisplayFreeFrequency(const MemoryImage& image, int fieldCode, int row);
std::string EditFreeFrequency(MemoryImage& image, CellEditor& editor, int fieldCode, int row,
                              std::string& cellText, std::string key);
// Common settings: field codes 10 (left) and 20 (right) on screen 69; cells 10 wide.
std::string DisplayCommonSetting(const MemoryImage& image, int fieldCode, int row);
std::string EditCommonSetting(MemoryImage& image, CellEditor& editor, int fieldCode, int row,
                              std::string& cellText, std::string key);
// Memory channel screen 61: every cell (channel entries 0/5 and flag cells 2-4/7-9).
std::string DisplayMemoryChannelCell(const MemoryImage& image, const std::string& channelLabels,
                                     int fieldCode, int row, int width);
std::string EditMemoryChannelCell(MemoryImage& image, const std::string& channelLabels,
                                  CellEditor& editor, int fieldCode, int row, std::string& cellText,
                                  std::string key);

}  // namespace sw7240
