// SPDX-License-Identifier: GPL-3.0-or-later
// The cell families behind the codec's dispatch, each in a file of its own with its own table
// of where its cells lie: flag cells (flag_cells.cpp), free channel frequencies
// (free_frequency.cpp), common settings (common_settings.cpp) and memory channels
// (memory_channels.cpp). Each resolves its cells, shows them, describes what they take and
// stores a text; cell_values.cpp picks the family for the screen and field.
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

}  // namespace sw7240
