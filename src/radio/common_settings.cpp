// SPDX-License-Identifier: GPL-3.0-or-later
// The COMMON screen: one setting per row of its two tables, each a kind of cell (on/off
// choice, short value list, number entry, ...) over an address and its bits.
#include "base/text.h"
#include "radio/cell_codes.h"
#include "radio/cell_entry.h"
#include "radio/cell_families.h"
#include "radio/identity.h"

namespace sw7240 {
namespace {

// Finds a constant descriptor by field code and row, and derives from it where a setting lives,
// what its cell shows, what it takes and which bits it owns. Display and Input read the memory
// image; the Store functions check a text, then write through the CellWriter. All changing state
// is in the image, so a store must undo exactly the mapping that Display applies. A new kind needs
// a case in Display, Input, StoreCommonSetting and CommonSettingMemory.
constexpr int kCellWidth = 10;

// Decides which fields of a CommonSetting carry meaning and which branch the switches below take.
// kNone marks a row without a setting.
enum class Kind {
  kNone,
  kOnOff,
  kValueList,
  kTimeOut,
  kTimeDifference,
  kBacklight,
  kIdentity,
  kNumber
};

// The defaults describe a cell that does not apply, so an empty initializer in a table is a valid
// blank row.
struct CommonSetting {
  Kind kind = Kind::kNone;
  int address = 0;
  int shift = 0;           // on/off: the bit; value list: the lowest bit of the field
  int mask = 0;            // value list: the field's bits, shifted down
  const char* list = "";   // the options (10 wide) or values (`width` wide)
  int width = kCellWidth;  // of one option or value
  bool inverted = false;   // on/off: the bit clear stands for the second option
  int bytes = 0;           // number: 1 (unsigned) or 2 (signed, low byte first)
  int scale = 1;           // number: stored value = the number shown x scale
  int limit = 0;           // number: the largest number taken
};

// Options are found by position, so the blanks that fill each one to 10 characters are part of the
// format. The first option stands for a clear bit unless the setting is inverted.
constexpr const char* kEnableDisable = " ENABLE    DISABLE  ";
constexpr const char* kNormalPriority = " NORMAL    PRIORITY ";
constexpr const char* kDualTriWatch = " DUALWATCH TRI-WATCH";
constexpr const char* kAcceptInhibit = " ACCEPT    INHIBIT  ";
constexpr const char* kOffOn = " OFF       ON       ";
// Fourteen values of three characters each, without separators; the byte stores the index, so 2
// means 300.
constexpr const char* kFogFrequencies = "200250300350400450500550600650700750800850";
// Used both as the choice list, OFF included, and for showing a level. The stored level counts
// from 0 at "1", one less than the position in this list.
constexpr const char* kBacklightLevels = "OFF  1  2  3";

constexpr CommonSetting OnOff(int address, int bit, const char* list, bool inverted = false) {
  return {
      .kind = Kind::kOnOff, .address = address, .shift = bit, .list = list, .inverted = inverted};
}
constexpr CommonSetting Values(int address, int shift, int mask, const char* list, int width) {
  return {.kind = Kind::kValueList,
          .address = address,
          .shift = shift,
          .mask = mask,
          .list = list,
          .width = width};
}
constexpr CommonSetting Number(int address, int bytes, int scale, int limit) {
  return {
      .kind = Kind::kNumber, .address = address, .bytes = bytes, .scale = scale, .limit = limit};
}
constexpr CommonSetting Special(Kind kind, int address) {
  return {.kind = kind, .address = address};
}

constexpr int kRows = 13;
// The index is the screen row, so the order here is the layout. Some settings share a byte: 0x1C9
// holds two levels, one in each nibble, and 0x1C8 holds the backlight in bits 7, 1 and 0 and the
// contrast in bits 3 and 2. Their stores must therefore leave the other bits alone.
constexpr CommonSetting kLeftTable[kRows] = {
    Special(Kind::kTimeOut, 0x1A0),              // T.O.T.
    Special(Kind::kTimeDifference, 0x1CE),       // U TIME DIFFER
    OnOff(0x1A2, 1, kEnableDisable),             // HAILER
    Values(0x1C9, 4, 0x0F, "1234567", 1),        // HAILER LEVEL
    OnOff(0x1A2, 0, kEnableDisable),             // INTERCOM
    Values(0x1C9, 0, 0x0F, "1234567", 1),        // INTERCOM LEVEL
    OnOff(0x1A2, 2, kEnableDisable),             // AUTO FOG HORN
    Values(0x1C7, 0, 0xFF, "1234", 1),           // A.FOG PATTERN
    Values(0x1CC, 0, 0xFF, kFogFrequencies, 3),  // A.FOG FREQ.
    OnOff(0x1CA, 2, kOffOn, true),               // INT.SPEAKER
    OnOff(0x1CA, 3, kOffOn),                     // BEEP
    {.kind = Kind::kBacklight,                   // LCD BACKLIGHT
     .address = 0x1C8,
     .shift = 7,
     .list = kBacklightLevels,
     .width = 3},
    Values(0x1C8, 2, 0x03, "123", 1),  // LCD CONTRAST
};
// Has as many rows as the left table, so the last two are blank to fill it.
constexpr CommonSetting kRightTable[kRows] = {
    OnOff(0x1A2, 5, kEnableDisable),           // SCAN SELECT
    OnOff(0x1CA, 0, kNormalPriority),          // SCAN MODE
    OnOff(0x1A2, 6, kEnableDisable),           // DUAL/TRI SELECT
    OnOff(0x1CA, 1, kDualTriWatch),            // DUAL/TRI MODE
    Special(Kind::kIdentity, kDscIdAddress),   // DSC ID
    OnOff(0x1A2, 7, kAcceptInhibit),           // DSC TX on DUPch
    Special(Kind::kIdentity, kAtisIdAddress),  // ATIS ID
    Number(0x1A3, 2, 10, 999),                 // ATIS INTERVAL
    OnOff(0x1A2, 3, kAcceptInhibit, true),     // TX without ATIS
    OnOff(0x1A2, 4, kEnableDisable),           // PRV.OVER_WR
    Number(0x1CB, 1, 1, 127),                  // SCRAMBLER CODE
    {},
    {},
};

// Any other field code or a row outside the tables gives the kNone descriptor, so callers need no
// check of their own. The reference stays valid because the tables and kNotApplicable have static
// storage.
const CommonSetting& SettingOf(int fieldCode, int row) {
  static constexpr CommonSetting kNotApplicable{};
  if (row < 0 || row >= kRows) return kNotApplicable;
  if (fieldCode == kCommonLeftField) return kLeftTable[row];
  if (fieldCode == kCommonRightField) return kRightTable[row];
  return kNotApplicable;
}

constexpr int kTimeOutOnBit = 7;  // of the second T.O.T. byte
constexpr int kBacklightOnBit = 7;
constexpr int kBacklightLevelBits = 0x03;

// An index outside the list gives an empty text instead of reading past the end: index 7 of
// "1234567" with width 1 would need 8 characters.
std::string Option(const std::string& list, int index, int width) {
  if (index < 0 || static_cast<size_t>((index + 1) * width) > list.size()) return {};
  return list.substr(static_cast<size_t>(index * width), static_cast<size_t>(width));
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// --- display -------------------------------------------------------------------------------

int ValueIndex(const MemoryImage& image, const CommonSetting& s) {
  // With 0x35 at 0x1C9, HAILER LEVEL reads 3 and shows "4", while INTERCOM LEVEL reads 5 and shows
  // "6".
  return (image.ReadByte(s.address) >> s.shift) & s.mask;
}

std::string TimeDifferenceText(int minutes) {
  const int magnitude = minutes < 0 ? -minutes : minutes;
  std::string hours = std::to_string(magnitude / 60);
  if (hours.size() > 3) hours = hours.substr(hours.size() - 3);
  const int rest = magnitude % 60;
  // The sign is added apart from the hours because it would be lost when they are 0: -30 minutes
  // shows as "-0:30".
  return (minutes < 0 ? "-" : "") + hours + ":" + static_cast<char>('0' + rest / 10) +
         static_cast<char>('0' + rest % 10);
}

std::string IdentityText(const MemoryImage& image, int address) {
  const std::string digits = IdentityDigits(image, address);
  return digits.empty() ? " OFF      " : digits;
}

// Two-byte numbers are read as signed, so an image holding a value above 32767 shows a negative
// one.
int StoredNumber(const MemoryImage& image, const CommonSetting& s) {
  return s.bytes == 2 ? ReadSigned16(image, s.address) : image.ReadByte(s.address);
}

std::string Display(const MemoryImage& image, const CommonSetting& s) {
  switch (s.kind) {
    case Kind::kNone:
      return std::string(kCellWidth, '-');
    case Kind::kOnOff: {
      const int bit = image.GetBit(s.shift, s.address);
      // For an inverted setting the index is flipped: INT.SPEAKER with its bit clear takes index 1
      // and shows ON.
      return Option(s.list, s.inverted ? 1 - bit : bit, kCellWidth);
    }
    case Kind::kValueList:
      // The field can hold values that the list lacks, such as 3 for LCD CONTRAST; these give no
      // option text.
      return RightAligned(Option(s.list, ValueIndex(image, s), s.width), kCellWidth);
    case Kind::kTimeOut: {
      // The top bit of the second byte is the switch, so it is tested first and then masked out of
      // the time.
      if (image.GetBit(kTimeOutOnBit, s.address + 1) == 0) return RightAligned("OFF", kCellWidth);
      // Low byte first, in tenths of the number shown: 0xB8 and 0x8B give 11 * 256 + 184 = 3000,
      // shown as 300.
      const int value = (image.ReadByte(s.address + 1) & 0x7F) * 256 + image.ReadByte(s.address);
      return RightAligned(WholePartText(value, 10), kCellWidth);
    }
    case Kind::kTimeDifference:
      return RightAligned(TimeDifferenceText(ReadSigned16(image, s.address)), kCellWidth);
    case Kind::kBacklight: {
      // The level bits are ignored while the on bit is clear, since a level may still be stored
      // there.
      if (image.GetBit(kBacklightOnBit, s.address) == 0) return RightAligned("OFF", kCellWidth);
      // The levels are the options after "OFF"; the bit value 3 has none.
      return RightAligned(Option(kBacklightLevels, (image.ReadByte(s.address) & 3) + 1, 3),
                          kCellWidth);
    }
    case Kind::kIdentity:
      return IdentityText(image, s.address);
    case Kind::kNumber:
      return RightAligned(WholePartText(StoredNumber(image, s), s.scale), kCellWidth);
  }
  return std::string(kCellWidth, '-');
}

// --- what a setting takes ---------------------------------------------------------------

constexpr NumberForm kWholeNumber{.maxIntegerDigits = 3};
constexpr const char* kSwitchStarters = "0123456789OFF";

// The choice a stored value shows, or the first when it shows none.
std::string CurrentChoice(const MemoryImage& image, const CommonSetting& s) {
  // The backlight text is right-aligned in the cell, so its last three places are compared with
  // the 3-wide options.
  std::string value = s.kind == Kind::kBacklight ? Display(image, s).substr(kCellWidth - 3)
                                                 : Option(s.list, ValueIndex(image, s), s.width);
  // A stored value without an option would leave the editor with no valid selection: contrast 3
  // falls back to "1". Only the input is affected, the image is not changed.
  if (value.empty() || FindListEntry(s.list, value) == 0) value = Option(s.list, 0, s.width);
  return value;
}

std::string NumberRule(int limit) { return "a number from 0 to " + std::to_string(limit); }

// Describes the editor for a cell; fields not set here keep their defaults, and a kNone row gives
// an untouched CellInput. The Store functions reuse the rule as the explanation in their refusals.
CellInput Input(const MemoryImage& image, const CommonSetting& s) {
  CellInput input;
  switch (s.kind) {
    case Kind::kNone:
      break;
    case Kind::kOnOff:
      input.kind = CellInputKind::kChoice;
      input.choices = s.list;
      input.choiceWidth = kCellWidth;
      input.current = Display(image, s);
      input.rule = ChoiceRule(s.list, kCellWidth);
      break;
    case Kind::kValueList:
    case Kind::kBacklight:
      input.kind =
          s.kind == Kind::kBacklight ? CellInputKind::kQuickChoice : CellInputKind::kChoice;
      input.choices = s.list;
      input.choiceWidth = s.width;
      // Places the editor over the right-aligned text: a 3-wide option starts at column 7 of 10.
      input.column = kCellWidth - s.width;
      input.current = CurrentChoice(image, s);
      input.rule = ChoiceRule(s.list, s.width);
      break;
    case Kind::kTimeOut:
      input.kind = CellInputKind::kSwitchedEntry;
      input.entryWidth = 3;
      input.column = kCellWidth - 3;
      input.entryCharacters = PrintableCharacters();
      input.entryStarters = kSwitchStarters;
      input.rule = "OFF or " + NumberRule(999);
      break;
    case Kind::kTimeDifference:
      input.kind = CellInputKind::kEntry;
      // Six places hold the longest entry, "-13:00".
      input.entryWidth = 6;
      input.column = kCellWidth - 6;
      // Both separators are offered because StoreTimeDifference treats the colon and the point
      // alike.
      input.entryCharacters = ":.0123456789-";
      input.rule = "hours and minutes from -13:00 to 13:00, such as -5:30";
      break;
    case Kind::kIdentity:
      input.kind = CellInputKind::kSwitchedEntry;
      input.entryWidth = kCellWidth;
      input.entryCharacters = PrintableCharacters();
      input.entryStarters = kSwitchStarters;
      input.withoutEntry = Display(image, s);
      input.rule = "ten digits or OFF";
      break;
    case Kind::kNumber:
      input.kind = CellInputKind::kEntry;
      input.entryWidth = 3;
      input.column = kCellWidth - 3;
      input.entryCharacters = "0123456789";
      input.rule = NumberRule(s.limit);
      break;
  }
  return input;
}

// --- storing a text ------------------------------------------------------------------------

CellStore StoreOnOff(CellWriter& w, const CommonSetting& s, const CellInput& in,
                     std::string_view text) {
  const int v = ChoiceIndex(s.list, kCellWidth, text);
  if (v < 0) return Refused(kNotAChoice, in.rule);
  // Mirrors the index flip in Display: for TX without ATIS, ACCEPT is option 0 and sets the bit,
  // while INHIBIT clears it.
  w.Bit(s.shift, s.address, s.inverted ? v == 0 : v == 1);
  return w.Stored();
}

CellStore StoreValueList(CellWriter& w, const CommonSetting& s, const CellInput& in,
                         std::string_view text) {
  const int index = ChoiceIndex(s.list, s.width, text);
  if (index < 0) return Refused(kNotAChoice, in.rule);
  const int byte = w.Image().ReadByte(s.address);
  // Clears only this field before putting the index in, so a neighbour in the same byte survives:
  // HAILER LEVEL "7" turns 0x35 into 0x65 and leaves the intercom nibble at 5.
  w.Byte(s.address, (byte & ~(s.mask << s.shift)) | (index << s.shift));
  return w.Stored();
}

CellStore StoreTimeOut(CellWriter& w, const CommonSetting& s, const CellInput& in,
                       std::string_view text) {
  if (auto refused = RefusedEntryForm(text, in)) return *refused;
  if (NormalizedText(text) == "OFF") {
    w.Bit(kTimeOutOnBit, s.address + 1, false);
    return w.Stored();
  }
  const auto number = ParseEntryNumber(text, kWholeNumber);
  if (!number) return Refused("is not a number", in.rule);
  // The word covers both bytes, switch bit included, and must be written before the bit is set.
  // The largest entry, 999, is stored as 9990 or 0x2706, which leaves the top bit clear; in the
  // reverse order the time-out would end up off.
  w.Word(s.address, static_cast<int>(number->Scaled(0)) * 10);
  w.Bit(kTimeOutOnBit, s.address + 1, true);
  return w.Stored();
}

CellStore StoreTimeDifference(CellWriter& w, const CommonSetting& s, const CellInput& in,
                              std::string_view text) {
  if (auto refused = RefusedEntryForm(text, in)) return *refused;
  std::string entry(text);
  for (char& c : entry) {
    // The number parser is asked for a fraction, so the colon becomes a decimal point first.
    if (c == ':') c = '.';
  }
  // Hours, then minutes after the point: 5:3 and 5:30 are 330 minutes, 12:60 is 780.
  const auto x = ParseEntryNumber(
      entry, {.sign = true, .fraction = true, .maxIntegerDigits = 2, .maxFractionDigits = 5});
  if (!x) return Refused("is not hours and minutes", in.rule);
  // Thirteen hours are taken only with zero minutes. This test alone is not enough, since minutes
  // above 59 are accepted below 13 hours.
  if (x->integer > 13 || (x->integer == 13 && x->fraction != 0)) {
    return Refused("is out of range", in.rule);
  }
  long long scale = 1;
  for (int i = 0; i < x->fractionDigits; ++i) scale *= 10;
  // The digits after the point are read as hundredths, which count as minutes: for 5:3 the
  // fraction is 3 and the scale 10, so 3 * 100 / 10 = 30. Digits past the second are rounded.
  const long long magnitude = x->integer * 60LL + RoundHalfEven(x->fraction * 100LL, scale);
  // Catches what the hour test lets through: 12:60 makes 780 and is taken, 12:61 makes 781 and is
  // refused.
  if (magnitude >= 781) return Refused("is out of range", in.rule);
  w.Word(s.address, static_cast<int>(x->negative ? -magnitude : magnitude));
  return w.Stored();
}

CellStore StoreBacklight(CellWriter& w, const CommonSetting& s, const CellInput& in,
                         std::string_view text) {
  const std::string chosen = NormalizedText(text);
  if (chosen == "OFF") {
    // Only the switch bit is cleared; the level bits keep their last value.
    w.Bit(kBacklightOnBit, s.address, false);
  } else if (chosen.size() == 1 && chosen[0] >= '1' && chosen[0] <= '3') {
    // Levels are stored from 0, so "3" is stored as 2. With the two low bits cleared first, the
    // addition cannot carry into the contrast bits above them.
    w.Byte(s.address, (w.Image().ReadByte(s.address) & ~kBacklightLevelBits) + (chosen[0] - '1'));
    w.Bit(kBacklightOnBit, s.address, true);
  } else {
    return Refused(kNotAChoice, in.rule);
  }
  return w.Stored();
}

CellStore StoreIdentity(CellWriter& w, const CommonSetting& s, const CellInput& in,
                        std::string_view text) {
  if (auto refused = RefusedEntryForm(text, in)) return *refused;
  if (NormalizedText(text) == "OFF") {
    // Six zero bytes add up to 0 instead of 255, which IdentityDigits reads as off. The former
    // digits are lost.
    for (int i = 0; i < kIdentityBytes; ++i) w.Byte(s.address + i, 0);
    return w.Stored();
  }
  // Exactly ten digits: two to a byte, then the byte that makes the sum 255.
  std::string digits(text);
  // IdentityBytes wants exactly ten characters, so trailing blanks go first. A text of blanks only
  // becomes empty and is refused there.
  digits.erase(digits.find_last_not_of(' ') + 1);
  const std::optional<Bytes> identity = IdentityBytes(digits);
  if (!identity) return Refused("is not ten digits", in.rule);
  for (int i = 0; i < kIdentityBytes; ++i) {
    // Bytes holds plain chars, so a check byte above 127 could turn negative without the cast.
    w.Byte(s.address + i, static_cast<unsigned char>((*identity)[static_cast<size_t>(i)]));
  }
  return w.Stored();
}

CellStore StoreNumber(CellWriter& w, const CommonSetting& s, const CellInput& in,
                      std::string_view text) {
  if (auto refused = RefusedEntryForm(text, in)) return *refused;
  const auto number = ParseEntryNumber(text, kWholeNumber);
  if (!number) return Refused("is not a number", in.rule);
  // The entry form allows three digits for every number, so the setting's own limit is applied
  // here: SCRAMBLER CODE stops at 127.
  if (number->integer > s.limit) return Refused("is out of range", in.rule);
  // The limits in the table keep the product in range: 999 * 10 = 9990 fits a signed word and 127
  // * 1 fits a byte.
  const int value = number->integer * s.scale;
  if (s.bytes == 2) {
    w.Word(s.address, value);
  } else {
    w.Byte(s.address, value);
  }
  return w.Stored();
}

}  // namespace

// For kinds without a bit position the shift stays 0, so the result names the first byte of the
// setting.
ResolvedField ResolveCommonSetting(int fieldCode, int row) {
  const CommonSetting& s = SettingOf(fieldCode, row);
  if (s.kind == Kind::kNone) return {};
  return {s.address, s.shift, 0, false};
}

std::string DisplayCommonSetting(const MemoryImage& image, int fieldCode, int row) {
  return Display(image, SettingOf(fieldCode, row));
}

CellInput CommonSettingInput(const MemoryImage& image, int fieldCode, int row) {
  return Input(image, SettingOf(fieldCode, row));
}

// The input is built from the image before anything is written, mainly for its rule and entry
// form. Each kind either refuses or writes, and a kNone row drops out of the switch to the refusal
// at the end.
CellStore StoreCommonSetting(CellWriter& writer, int fieldCode, int row, std::string_view text) {
  const CommonSetting& s = SettingOf(fieldCode, row);
  const CellInput in = Input(writer.Image(), s);
  switch (s.kind) {
    case Kind::kNone:
      break;
    case Kind::kOnOff:
      return StoreOnOff(writer, s, in, text);
    case Kind::kValueList:
      return StoreValueList(writer, s, in, text);
    case Kind::kTimeOut:
      return StoreTimeOut(writer, s, in, text);
    case Kind::kTimeDifference:
      return StoreTimeDifference(writer, s, in, text);
    case Kind::kBacklight:
      return StoreBacklight(writer, s, in, text);
    case Kind::kIdentity:
      return StoreIdentity(writer, s, in, text);
    case Kind::kNumber:
      return StoreNumber(writer, s, in, text);
  }
  return Refused("cannot be set: the cell does not apply to this row", "");
}

CellStore ToggleCommonSetting(CellWriter& writer, int fieldCode, int row) {
  const CommonSetting& s = SettingOf(fieldCode, row);
  // The state is taken from the displayed text, so a time-out counts as off by its switch bit and
  // an identity by its check sum.
  const bool off = Contains(Display(writer.Image(), s), "OFF");
  if (s.kind == Kind::kTimeOut) {
    // The stored time stays for switching on again.
    writer.Bit(kTimeOutOnBit, s.address + 1, off);
    return writer.Stored();
  }
  if (s.kind == Kind::kIdentity) {
    // Switching an identity off erased its digits, so switching on starts from ten zeros. Their
    // bytes are 0 and the check byte is 255, which makes the identity valid.
    return StoreCommonSetting(writer, fieldCode, row, off ? "0000000000" : "OFF");
  }
  return Refused("cannot be switched on and off", Input(writer.Image(), s).rule);
}

// Lists the bits a setting owns as pairs of address and mask. These masks must agree with what the
// Store functions change, or a neighbour in a shared byte would be counted as part of the setting.
std::vector<MemoryBits> CommonSettingMemory(int fieldCode, int row) {
  const CommonSetting& s = SettingOf(fieldCode, row);
  auto bytes = [&s](int count) {
    std::vector<MemoryBits> bits;
    for (int i = 0; i < count; ++i) bits.push_back({s.address + i, 0xFF});
    return bits;
  };
  switch (s.kind) {
    case Kind::kNone:
      return {};
    case Kind::kOnOff:
      return {{s.address, 1 << s.shift}};
    case Kind::kValueList:
      // The mask is moved back to its place in the byte: LCD CONTRAST gives 0x03 << 2 = 0x0C.
      return {{s.address, (s.mask << s.shift) & 0xFF}};
    case Kind::kBacklight:
      // Gives 0x83, which leaves out the contrast bits of the same byte.
      return {{s.address, (1 << kBacklightOnBit) | kBacklightLevelBits}};
    case Kind::kTimeOut:
    case Kind::kTimeDifference:
      return bytes(2);
    case Kind::kIdentity:
      return bytes(kIdentityBytes);
    case Kind::kNumber:
      return bytes(s.bytes);
  }
  return {};
}

}  // namespace sw7240
