// SPDX-License-Identifier: GPL-3.0-or-later
// The MEMORY CHANNEL screen: 24 memory channels and the CALL, CH16, DSCM and DSCS slots,
// each a 3-byte record (channel code, low byte first, and a flags byte); three of them
// carry a check byte that makes the four bytes add up to 255.
#include <iterator>

#include "base/text.h"
#include "radio/cell_codes.h"
#include "radio/cell_entry.h"
#include "radio/cell_families.h"
#include "radio/channel_labels.h"

namespace sw7240 {
namespace {

constexpr int kChannelWidth = 8;
constexpr int kRows = 16;

constexpr const char* kRegularOptions = "INT  16 USA  16 WX    1 INHIBIT ";
constexpr const char* kChannel16Options = "INT  16 USA  16      16 ";
constexpr const char* kChannel70Options = "INT  70 USA  70      70 ";

struct Slot {
  int record = -1;  // address of the record; -1: the row has no slot
  const char* options = kRegularOptions;
  bool checked = false;  // a check byte follows the record; no INHIBIT or WX here
  bool lockOut = true;   // the slot has a LOCK-OUT cell
};

constexpr Slot Memory(int channel) { return {.record = 0x150 + 3 * channel}; }

// The right half: memory channels 16-23, then the special slots.
constexpr Slot kRightSlots[kRows] = {
    Memory(16),
    Memory(17),
    Memory(18),
    Memory(19),
    Memory(20),
    Memory(21),
    Memory(22),
    Memory(23),
    {},
    {},
    {},
    {.record = 0x198, .lockOut = false},                                                 // CALL
    {.record = 0x12C, .options = kChannel16Options, .checked = true, .lockOut = false},  // CH16
    {.record = 0x006, .options = kChannel70Options, .checked = true, .lockOut = false},  // DSCM
    {.record = 0x00A, .options = kChannel16Options, .checked = true, .lockOut = false},  // DSCS
    {},
};

Slot SlotOf(int fieldCode, int row) {
  if (row < 0 || row >= kRows) return {};
  if (fieldCode >= kChannelField && fieldCode <= kDuplexField) return Memory(row);
  if (fieldCode >= kChannelField + kRightHalf && fieldCode <= kDuplexField + kRightHalf) {
    return kRightSlots[row];
  }
  return {};
}

// Flags byte: bits 0-2 DUP, LOW PWR, LOCK-OUT; bit 3 inhibited; the high nibble the plan.
constexpr int kKeptFlags = 0x07;
constexpr int kInhibited = 0x08;
constexpr int kWxBit = 0x20;
constexpr int kTypeWx = 0x20;
constexpr int kTypeUsa = 0x40;
constexpr int kTypeInt = 0x80;
constexpr int kInhibitedCode = 32;  // channel 16, stored with an inhibited slot
constexpr int kInhibitedFlags = 0x09;
constexpr int kLastDuplexCode = 232;  // channel 116
constexpr int kWxChannels = 10;

struct Record {
  int code;  // signed 16-bit
  int flags;
};

Record ReadRecord(const MemoryImage& image, int address) {
  return {ReadSigned16(image, address), image.ReadByte(address + 2)};
}

void WriteRecord(CellWriter& writer, int address, int code, int flags) {
  writer.Word(address, code);
  writer.Byte(address + 2, flags);
}

void UpdateCheckByte(CellWriter& writer, const Slot& slot) {
  if (!slot.checked) return;
  int sum = 0;
  for (int i = 0; i < 3; ++i) sum += writer.Image().ReadByte(slot.record + i);
  writer.Byte(slot.record + 3, 255 - sum % 256);
}

// The types of a record: the word that names each in an entry and the prefix it shows
// before a channel label. The last one, without a word, is the plain channel.
struct Plan {
  int type;
  const char* word;
  const char* prefix;
};
constexpr Plan kPlans[] = {{kTypeInt, "INT", "INT "},
                           {kTypeUsa, "USA", "USA "},
                           {kTypeWx, "WX", "WX  "},
                           {0x00, "", "    "}};

bool IsWx(int flags) { return (flags & 0xF0) == kTypeWx; }

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string ChannelText(const Record& r, const std::string& labels) {
  if ((r.flags & kInhibited) != 0) return "INHIBIT ";
  // A WX channel shows its number, code + 1, in the last four places.
  if (IsWx(r.flags)) return "WX  " + RightAligned(std::to_string(r.code + 1) + " ", 4);
  const int code = r.code >= 0 && r.code < kChannelCodeCount ? r.code : kInhibitedCode;
  std::string label = ChannelLabel(labels, code);
  if (label.size() != 4) label = "????";
  // Any other type nibble shows the label alone.
  for (const Plan& plan : kPlans) {
    if ((r.flags & 0xF0) == plan.type) return plan.prefix + label;
  }
  return "    " + label;
}

enum class Column { kNone, kChannel, kLockOut, kLowPower, kDuplex };

Column ColumnOf(int fieldCode) {
  switch (fieldCode % kRightHalf) {
    case kChannelField:
      return Column::kChannel;
    case kLockOutField:
      return Column::kLockOut;
    case kLowPowerField:
      return Column::kLowPower;
    case kDuplexField:
      return Column::kDuplex;
    default:
      return Column::kNone;
  }
}

constexpr int FlagBit(Column column) {
  return column == Column::kLockOut ? 2 : column == Column::kLowPower ? 1 : 0;
}

bool Applies(const MemoryImage& image, const std::string& labels, const Slot& slot, Column column) {
  if (slot.record < 0 || column == Column::kNone) return false;
  const Record r = ReadRecord(image, slot.record);
  switch (column) {
    case Column::kChannel:
      return true;
    case Column::kLockOut:
      return slot.lockOut;
    case Column::kLowPower:
      return (r.flags & kWxBit) == 0;
    case Column::kDuplex:
      // Duplex only for the plain numbered channels 0-116; the range is tested first.
      return (r.flags & kWxBit) == 0 && r.code >= 0 && r.code <= kLastDuplexCode &&
             !Contains(ChannelLabel(labels, r.code), "A");
    case Column::kNone:
      break;
  }
  return false;
}

// A label typed after a plan (16, 16a, F1): blanks around it dropped, a blank appended
// unless it ends in "A", right-aligned in four places. Empty when it is longer than a label.
std::string TypedLabel(std::string_view text) {
  std::string label = Trimmed(text);
  if (label.empty() || label.back() != 'A') label += ' ';
  if (label.size() > 4) return {};
  return RightAligned(label, 4);
}

constexpr const char* kChannelStarters = "0123456789AFLCEPINTUSAPRVWX INHIBIT";

std::string ChannelRule(const Slot& slot) {
  if (slot.checked) return "a channel such as INT 16, USA 70A, 88 or F1 (no INHIBIT and no WX)";
  return "a channel such as INT 16, USA 70A, 88 or F1, WX 1 to WX 10, or INHIBIT";
}

struct ChannelEntry {
  bool taken = false;
  std::string text;  // the cell text of the channel named
  CellStore refusal;
};

ChannelEntry Refusal(const Slot& slot, const char* reason, bool notOnThisRow = false) {
  return {false, {}, Refused(reason, ChannelRule(slot), notOnThisRow)};
}

// The channel an entry names, as the cell shows it: INHIBIT, WX and a number, a plan and a
// label (INT 16, usa 70a), or a label alone (88, F1, 16A).
ChannelEntry ParseChannelEntry(const std::string& labels, const Slot& slot,
                               std::string_view entry) {
  const int w = kChannelWidth;
  const std::string e = UpperCased(Trimmed(entry));
  if (e.starts_with("INHIBIT")) {
    if (slot.checked) return Refusal(slot, "is not taken on this row", true);
    return {true, "INHIBIT ", {}};
  }
  if (e.starts_with("WX")) {
    if (slot.checked) return Refusal(slot, "is not taken on this row", true);
    const auto n = ParseEntryNumber(e.substr(2), {.maxIntegerDigits = 2});
    if (!n || n->integer < 1 || n->integer > kWxChannels) {
      return Refusal(slot, "is not a WX channel from 1 to 10");
    }
    return {true, "WX" + RightAligned(std::to_string(n->integer) + " ", w - 2), {}};
  }
  std::string prefix = "    ";
  std::string labelText;
  if (e.starts_with("INT") || e.starts_with("USA")) {
    prefix = e.substr(0, 3) + " ";
    labelText = e.substr(3);
  } else {
    const size_t space = e.find(' ');
    labelText = space == std::string::npos ? e : e.substr(space + 1);
  }
  const std::string label = TypedLabel(labelText);
  if (label.empty() || FindListEntry(labels, label) == 0) return Refusal(slot, "names no channel");
  return {true, prefix + label, {}};
}

// Writes the record for the cell text t; nothing when t names no channel.
void EncodeChannel(CellWriter& writer, const std::string& labels, const Slot& slot,
                   const std::string& t) {
  const int flags = writer.Image().ReadByte(slot.record + 2);
  if (Contains(t, "INHIBIT")) {
    WriteRecord(writer, slot.record, kInhibitedCode, kInhibitedFlags);
    return;
  }
  const std::string last4 = t.size() >= 4 ? t.substr(t.size() - 4) : t;
  const Plan* plan = &kPlans[std::size(kPlans) - 1];
  for (const Plan& candidate : kPlans) {
    if (*candidate.word != '\0' && Contains(t, candidate.word)) {
      plan = &candidate;
      break;
    }
  }
  if (plan->type == kTypeWx) {
    const auto n = ParseEntryNumber(last4, {.maxIntegerDigits = 2});
    if (!n || n->integer < 1 || n->integer > kWxChannels) return;
    WriteRecord(writer, slot.record, n->integer - 1, (flags & kKeptFlags) | kTypeWx);
    return;
  }
  const int p = FindListEntry(labels, last4);
  if (p == 0) return;
  WriteRecord(writer, slot.record, (p - 1) / 4, (flags & kKeptFlags) | plan->type);
}

constexpr const char* kDoesNotApply = "cannot be set: the cell does not apply to this row";

}  // namespace

std::string DisplayMemoryChannelCell(const MemoryImage& image, const std::string& channelLabels,
                                     int fieldCode, int row, int width) {
  const Slot slot = SlotOf(fieldCode, row);
  const Column column = ColumnOf(fieldCode);
  if (!Applies(image, channelLabels, slot, column)) {
    return std::string(static_cast<size_t>(width > 0 ? width : 0), '-');
  }
  if (column == Column::kChannel) {
    return ChannelText(ReadRecord(image, slot.record), channelLabels);
  }
  return DisplayFlagCell(image, fieldCode, FlagBit(column), slot.record + 2);
}

ResolvedField ResolveMemoryChannelCell(int fieldCode, int row) {
  const Slot slot = SlotOf(fieldCode, row);
  const Column column = ColumnOf(fieldCode);
  if (slot.record < 0 || column == Column::kNone) return {};
  if (column == Column::kLockOut && !slot.lockOut) return {};
  if (column == Column::kChannel) return {slot.record, 0, 0, false};
  return {slot.record + 2, FlagBit(column), 0, false};
}

bool MemoryChannelCellApplies(const MemoryImage& image, const std::string& channelLabels,
                              int fieldCode, int row) {
  return Applies(image, channelLabels, SlotOf(fieldCode, row), ColumnOf(fieldCode));
}

CellInput MemoryChannelInput(const MemoryImage& image, const std::string& channelLabels,
                             int fieldCode, int row) {
  const Slot slot = SlotOf(fieldCode, row);
  const Column column = ColumnOf(fieldCode);
  if (!Applies(image, channelLabels, slot, column)) return {};
  if (column != Column::kChannel) {
    return FlagCellInput(image, fieldCode, FlagBit(column), slot.record + 2);
  }
  const std::string shown = ChannelText(ReadRecord(image, slot.record), channelLabels);
  CellInput input;
  input.kind = CellInputKind::kChannel;
  input.rule = ChannelRule(slot);
  input.choices = slot.options;
  input.choiceWidth = kChannelWidth;
  input.current = shown;
  input.entryWidth = kChannelWidth;
  input.entryCharacters = PrintableCharacters();
  input.entryStarters = kChannelStarters;
  // A digit keeps the plan already shown: typing 70 on "INT  16 " gives INT 70.
  if (!Contains(shown, "INHIBIT")) input.digitEntry = shown.substr(0, 3) + " ";
  return input;
}

CellStore StoreMemoryChannelCell(CellWriter& writer, const std::string& channelLabels,
                                 int fieldCode, int row, std::string_view text) {
  const Slot slot = SlotOf(fieldCode, row);
  const Column column = ColumnOf(fieldCode);
  if (!Applies(writer.Image(), channelLabels, slot, column)) {
    return Refused(kDoesNotApply, column == Column::kChannel ? ChannelRule(slot) : "");
  }
  if (column == Column::kChannel) {
    const CellInput input = MemoryChannelInput(writer.Image(), channelLabels, fieldCode, row);
    if (auto refused = RefusedEntryForm(text, input)) return *refused;
    const ChannelEntry entry = ParseChannelEntry(channelLabels, slot, text);
    if (!entry.taken) return entry.refusal;
    EncodeChannel(writer, channelLabels, slot, entry.text);
  } else {
    const CellStore flag = StoreFlagCell(writer, fieldCode, FlagBit(column), slot.record + 2, text);
    if (!flag.stored) return flag;
  }
  UpdateCheckByte(writer, slot);
  return writer.Stored();
}

CellStore StoreShownMemoryChannel(CellWriter& writer, const std::string& channelLabels,
                                  int fieldCode, int row) {
  const Slot slot = SlotOf(fieldCode, row);
  const Column column = ColumnOf(fieldCode);
  if (!Applies(writer.Image(), channelLabels, slot, column)) {
    return Refused(kDoesNotApply, "");
  }
  if (column != Column::kChannel) {
    const std::string shown =
        DisplayFlagCell(writer.Image(), fieldCode, FlagBit(column), slot.record + 2);
    return StoreMemoryChannelCell(writer, channelLabels, fieldCode, row, shown);
  }
  const Record before = ReadRecord(writer.Image(), slot.record);
  // A WX code beyond the ten channels (from a loaded image) may show cut to its cell and
  // would not come back as it was: it stays untouched.
  const bool strayWx = IsWx(before.flags) && (before.flags & kInhibited) == 0 &&
                       (before.code < 0 || before.code >= kWxChannels);
  if (!strayWx) EncodeChannel(writer, channelLabels, slot, ChannelText(before, channelLabels));
  UpdateCheckByte(writer, slot);
  return writer.Stored();
}

CellStore UpdateMemoryChannelCheckByte(CellWriter& writer, int fieldCode, int row) {
  const Slot slot = SlotOf(fieldCode, row);
  if (slot.record >= 0 && ColumnOf(fieldCode) != Column::kNone) UpdateCheckByte(writer, slot);
  return writer.Stored();
}

std::vector<MemoryBits> MemoryChannelMemory(int fieldCode, int row) {
  const ResolvedField field = ResolveMemoryChannelCell(fieldCode, row);
  if (field.notApplicable) return {};
  if (ColumnOf(fieldCode) == Column::kChannel) {
    return {{field.address, 0xFF}, {field.address + 1, 0xFF}, {field.address + 2, 0xFF}};
  }
  return {{field.address, 1 << field.bit}};
}

}  // namespace sw7240
