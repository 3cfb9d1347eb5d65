// SPDX-License-Identifier: GPL-3.0-or-later
// The value calls of radio/cell_values.h: each cell handed to its family, and the small
// pieces the families share (the writer that lists the bytes of a store, how choices are
// named and compared, the form of a typed entry).
#include "radio/cell_values.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "radio/cell_families.h"
#include "radio/channel_labels.h"

namespace sw7240 {

// Writes the low eight bits and records them. An address written twice keeps one entry, at its
// first position and with the last value, so the list shows the final bytes and not the steps
// between: two Bit calls on the same byte leave one ByteWrite.
void CellWriter::Byte(int address, int value) {
  value &= 0xFF;
  image_.WriteByte(address, value);
  for (ByteWrite& w : writes_) {
    if (w.address == address) {
      w.value = value;
      return;
    }
  }
  writes_.push_back({address, value});
}

void CellWriter::Word(int address, int value) {
  Byte(address, value & 0xFF);
  Byte(address + 1, (value >> 8) & 0xFF);
}

// Reads the byte back from the image, so the other seven bits stay as they are and earlier writes
// of the same store are taken into account.
void CellWriter::Bit(int bit, int address, bool set) {
  const int mask = 1 << bit;
  const int byte = image_.ReadByte(address);
  Byte(address, set ? byte | mask : byte & ~mask);
}

// Reports success even when nothing was written; UpdateCheckBytes relies on this for cells without
// a check byte.
CellStore CellWriter::Stored() const {
  CellStore store;
  store.stored = true;
  store.writes = writes_;
  return store;
}

CellStore Refused(std::string reason, std::string rule, bool notOnThisRow) {
  CellStore store;
  store.refusal = {std::move(reason), std::move(rule), notOnThisRow};
  return store;
}

// The result may refer to fallback, so the caller's string must live as long as the reference is
// used. When the context brings its own labels, fallback is left untouched and no labels are
// built.
const std::string& LabelsOf(const CodecContext& context, std::string& fallback) {
  if (context.channelLabels != nullptr) return *context.channelLabels;
  fallback = BuildChannelLabels();
  return fallback;
}

// Both sides go through NormalizedText before they are compared, and the first match wins. With
// width 7, "ENABLE DISABLE" has DISABLE at offset 7, hence index 1. A width of zero or less
// returns -1 at once, since the loop could not advance; a tail shorter than the width is ignored.
int ChoiceIndex(const std::string& choices, int width, std::string_view text) {
  if (width <= 0) return -1;
  const std::string wanted = NormalizedText(text);
  const size_t w = static_cast<size_t>(width);
  for (size_t p = 0; p + w <= choices.size(); p += w) {
    if (NormalizedText(std::string_view(choices).substr(p, w)) == wanted) {
      return static_cast<int>(p / w);
    }
  }
  return -1;
}

namespace {

std::vector<std::string> ChoiceNames(const std::string& choices, int width) {
  std::vector<std::string> names;
  // A width below 1 is raised to 1 so that the loop moves on. A blank choice stays in the list as
  // an empty name, which ChoiceRule looks for.
  const size_t w = static_cast<size_t>(std::max(width, 1));
  for (size_t p = 0; p + w <= choices.size(); p += w)
    names.push_back(Trimmed(choices.substr(p, w)));
  return names;
}

}  // namespace

std::string ChoiceRule(const std::string& choices, int width) {
  const std::vector<std::string> names = ChoiceNames(choices, width);
  if (names.size() == 2 && (names[0].empty() || names[1].empty())) {
    return (names[0].empty() ? names[1] : names[0]) + " or blank";
  }
  std::string rule = "one of ";
  for (size_t i = 0; i < names.size(); ++i) rule += (i == 0 ? "" : ", ") + names[i];
  return rule;
}

std::optional<CellStore> RefusedEntryForm(std::string_view text, const CellInput& input) {
  std::string entry(text);
  // For an entry of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // whole entry is erased.
  entry.erase(entry.find_last_not_of(' ') + 1);
  const std::string& allowed = input.entryCharacters;
  const std::string takes = allowed == PrintableCharacters() ? "printable characters" : allowed;
  // Leading blanks still count towards the width here, although the character check below skips
  // them.
  if (static_cast<int>(entry.size()) > input.entryWidth) {
    return Refused(
        "is longer than the " + std::to_string(input.entryWidth) + " characters the cell takes",
        input.rule);
  }
  for (char c : Trimmed(entry)) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Bytes from 0x80 up are refused whatever the allowed list holds. A blank inside the text must
    // be in that list, unlike one at either end. The message quotes the character as typed, not
    // its capital.
    if (static_cast<unsigned char>(c) >= 0x80 || allowed.find(upper) == std::string::npos) {
      return Refused("holds the character \"" + std::string(1, c) +
                         "\", which the cell does not take (it takes " + takes + ")",
                     input.rule);
    }
  }
  return std::nullopt;
}

namespace {

constexpr const char* kDoesNotApply = "cannot be set: the cell does not apply to this row";

}  // namespace

std::string CellText(const MemoryImage& image, const CodecContext& context, int fieldCode,
                     int row) {
  int width = KindOfField(context.screenCode, fieldCode).width;
  return DisplayField(image, context, fieldCode, row, width);
}

bool CellApplies(const MemoryImage& image, const CodecContext& context, int fieldCode, int row) {
  const LocatedCell located = LocateCell(context, fieldCode, row);
  return located.Family() != nullptr && located.Family()->applies(image, located.cell);
}

CellInput DescribeCellInput(const MemoryImage& image, const CodecContext& context, int fieldCode,
                            int row) {
  const LocatedCell located = LocateCell(context, fieldCode, row);
  if (located.Family() == nullptr) return {};
  return located.Family()->input(image, located.cell);
}

std::vector<std::string> CellChoices(const MemoryImage& image, const CodecContext& context,
                                     int fieldCode, int row) {
  const CellInput input = DescribeCellInput(image, context, fieldCode, row);
  return ChoiceNames(input.choices, input.choiceWidth);
}

CellStore StoreCellText(MemoryImage& image, const CodecContext& context, int fieldCode, int row,
                        std::string_view text) {
  const LocatedCell located = LocateCell(context, fieldCode, row);
  if (located.Family() == nullptr) return Refused(kDoesNotApply, "");
  CellWriter writer(image);
  return located.Family()->store(writer, located.cell, text);
}

// Runs the real store on a copy and reads the cell back from it, so the answer follows the same
// checks and rounding as a store while the caller's image stays as it was. A refusal is passed on
// with no text.
ShownValue ShownAfter(const MemoryImage& image, const CodecContext& context, int fieldCode, int row,
                      std::string_view text) {
  MemoryImage trial = image;
  const CellStore store = StoreCellText(trial, context, fieldCode, row, text);
  if (!store.stored) return {false, {}, store.refusal};
  return {true, CellText(trial, context, fieldCode, row), {}};
}

std::vector<MemoryBits> CellMemory(const CodecContext& context, int fieldCode, int row) {
  const LocatedCell located = LocateCell(context, fieldCode, row);
  if (located.Family() == nullptr) return {};
  return located.Family()->memory(located.cell);
}

CellStore ToggleCell(MemoryImage& image, const CodecContext& context, int fieldCode, int row) {
  const LocatedCell located = LocateCell(context, fieldCode, row);
  const CellFamily* family = located.Family();
  if (family == nullptr || family->toggle == nullptr) {
    return Refused("cannot be switched on and off", "");
  }
  CellWriter writer(image);
  return family->toggle(writer, located.cell);
}

CellStore StoreShownText(MemoryImage& image, const CodecContext& context, int fieldCode, int row) {
  const LocatedCell located = LocateCell(context, fieldCode, row);
  const CellFamily* family = located.Family();
  if (family != nullptr && family->storeShown != nullptr) {
    CellWriter writer(image);
    return family->storeShown(writer, located.cell);
  }
  return StoreCellText(image, context, fieldCode, row, CellText(image, context, fieldCode, row));
}

CellStore UpdateCheckBytes(MemoryImage& image, const CodecContext& context, int fieldCode,
                           int row) {
  const LocatedCell located = LocateCell(context, fieldCode, row);
  const CellFamily* family = located.Family();
  CellWriter writer(image);
  if (family != nullptr && family->checkBytes != nullptr) {
    return family->checkBytes(writer, located.cell);
  }
  return writer.Stored();
}

}  // namespace sw7240
