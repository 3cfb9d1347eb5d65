// SPDX-License-Identifier: GPL-3.0-or-later
// The cell families behind the codec, each in a file of its own with its own table of where
// its cells lie: flag cells (flag_cells.cpp), free channel frequencies (free_frequency.cpp),
// common settings (common_settings.cpp) and memory channels (memory_channels.cpp). Each
// resolves its cells, shows them, describes what they take and stores a text. Which family a
// cell belongs to is decided in one place, the table of cell_family_table.cpp; the codec's
// calls hand every cell to its family through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "radio/cell_values.h"

namespace sw7240 {

// Writes into the image and keeps the list of bytes written for the store's answer.
class CellWriter {
 public:
  explicit CellWriter(MemoryImage& image) : image_(image) {}
  const MemoryImage& Image() const { return image_; }
  void Byte(int address, int value);
  void Word(int address, int value);  // low byte first, two's complement
  void Bit(int bit, int address, bool set);
  CellStore Stored() const;

 private:
  MemoryImage& image_;
  std::vector<ByteWrite> writes_;
};

// The context's channel labels, or `fallback` filled with them.
const std::string& LabelsOf(const CodecContext& context, std::string& fallback);

CellStore Refused(std::string reason, std::string rule, bool notOnThisRow = false);
inline constexpr const char* kNotAChoice = "is not one of the choices";

// Index of the choice (`width` characters each) that the text names, or -1.
int ChoiceIndex(const std::string& choices, int width, std::string_view text);
// "one of ENABLE, DISABLE"; a list of one letter and a blank: "I or blank".
std::string ChoiceRule(const std::string& choices, int width);
// What a typed entry of the input may be: at most entryWidth characters (blanks after the
// text aside), each one of entryCharacters (a lower-case letter as its capital).
std::optional<CellStore> RefusedEntryForm(std::string_view text, const CellInput& input);

// Flag cells (CH INH, LOCK-OUT, LOW PWR, DUP) on the channel screens 62-68. optionList is
// " I", " L", " P" or "D ": the option at the bit's value.
ResolvedField ResolveFlagCell(int screenCode, int fieldCode, int row);
std::string FlagOptionList(int fieldCode);
std::string DisplayFlagCell(const MemoryImage& image, int fieldCode, int bit, int address);
CellInput FlagCellInput(const MemoryImage& image, int fieldCode, int bit, int address);
CellStore StoreFlagCell(CellWriter& writer, int fieldCode, int bit, int address,
                        std::string_view text);

// Free channel frequencies: field codes 15 (RX) and 16 (TX) on screens 67 and 68.
ResolvedField ResolveFreeFrequency(int fieldCode, int row);
std::string DisplayFreeFrequency(const MemoryImage& image, int fieldCode, int row);
CellInput FreeFrequencyInput();
CellStore StoreFreeFrequency(CellWriter& writer, int fieldCode, int row, std::string_view text);

// Common settings: field codes 10 (left) and 20 (right) on screen 69; cells 10 wide.
ResolvedField ResolveCommonSetting(int fieldCode, int row);
std::string DisplayCommonSetting(const MemoryImage& image, int fieldCode, int row);
CellInput CommonSettingInput(const MemoryImage& image, int fieldCode, int row);
CellStore StoreCommonSetting(CellWriter& writer, int fieldCode, int row, std::string_view text);
CellStore ToggleCommonSetting(CellWriter& writer, int fieldCode, int row);
std::vector<MemoryBits> CommonSettingMemory(int fieldCode, int row);

// Memory channel screen 61: channel entries (0/5) and flag cells (2-4/7-9).
ResolvedField ResolveMemoryChannelCell(int fieldCode, int row);
bool MemoryChannelCellApplies(const MemoryImage& image, const std::string& channelLabels,
                              int fieldCode, int row);
std::string DisplayMemoryChannelCell(const MemoryImage& image, const std::string& channelLabels,
                                     int fieldCode, int row, int width);
CellInput MemoryChannelInput(const MemoryImage& image, const std::string& channelLabels,
                             int fieldCode, int row);
CellStore StoreMemoryChannelCell(CellWriter& writer, const std::string& channelLabels,
                                 int fieldCode, int row, std::string_view text);
CellStore StoreShownMemoryChannel(CellWriter& writer, const std::string& channelLabels,
                                  int fieldCode, int row);
CellStore UpdateMemoryChannelCheckByte(CellWriter& writer, int fieldCode, int row);
std::vector<MemoryBits> MemoryChannelMemory(int fieldCode, int row);

// One cell as its family sees it.
struct FamilyCell {
  const CodecContext* context = nullptr;  // the screen, and the channel labels if it has them
  int fieldCode = 0;
  int row = 0;
  ResolvedField field;  // where it lies; notApplicable when it never applies to its row
};

// What a family does with its cells: the same steps for every family, so the codec's calls
// take a cell to its family without knowing which it is. toggle, storeShown and checkBytes may
// be empty: the cell cannot be switched on and off, takes back the value shown by storing its
// text again, and has no check byte.
struct CellFamily {
  ResolvedField (*resolve)(int screenCode, int fieldCode, int row);
  bool (*applies)(const MemoryImage& image, const FamilyCell& cell);
  std::string (*display)(const MemoryImage& image, const FamilyCell& cell, int width);
  CellInput (*input)(const MemoryImage& image, const FamilyCell& cell);
  CellStore (*store)(CellWriter& writer, const FamilyCell& cell, std::string_view text);
  std::vector<MemoryBits> (*memory)(const FamilyCell& cell);
  CellStore (*toggle)(CellWriter& writer, const FamilyCell& cell);
  CellStore (*storeShown)(CellWriter& writer, const FamilyCell& cell);
  CellStore (*checkBytes)(CellWriter& writer, const FamilyCell& cell);
};

// A field of a screen: its family and the width of its cells.
struct FieldKind {
  const CellFamily* family = nullptr;  // none: the screen has no such field
  int width = 1;
  bool widthFixed = false;  // the cells are this wide whatever the screen definition says
};
FieldKind KindOfField(int screenCode, int fieldCode);

// A cell found on its screen.
struct LocatedCell {
  FieldKind kind;
  FamilyCell cell;
  // The family of a cell that applies to its row (on the Memory channel screen LOW PWR and
  // DUP may still not, by the channel stored: CellFamily::applies); nullptr otherwise.
  const CellFamily* Family() const { return cell.field.notApplicable ? nullptr : kind.family; }
};
LocatedCell LocateCell(const CodecContext& context, int fieldCode, int row);

}  // namespace sw7240
