// The COMMON screen: one setting per row of its two tables, each a kind of cell (on/off
// choice, short value list, number entry, ...) over an address and its bits.
#include "base/text.h"
#include "radio/cell_entry.h"
#include "radio/codec.h"

namespace sw7240 {
namespace {

constexpr int kCellWidth = 10;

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

constexpr const char* kEnableDisable = " ENABLE    DISABLE  ";
constexpr const char* kNormalPriority = " NORMAL    PRIORITY ";
constexpr const char* kDualTriWatch = " DUALWATCH TRI-WATCH";
constexpr const char* kAcceptInhibit = " ACCEPT    INHIBIT  ";
constexpr const char* kOffOn = " OFF       ON       ";
constexpr const char* kFogFrequencies = "200250300350400450500550600650700750800850";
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
    Special(Kind::kBacklight, 0x1C8),            // LCD BACKLIGHT
    Values(0x1C8, 2, 0x03, "123", 1),            // LCD CONTRAST
};
constexpr CommonSetting kRightTable[kRows] = {
    OnOff(0x1A2, 5, kEnableDisable),        // SCAN SELECT
    OnOff(0x1CA, 0, kNormalPriority),       // SCAN MODE
    OnOff(0x1A2, 6, kEnableDisable),        // DUAL/TRI SELECT
    OnOff(0x1CA, 1, kDualTriWatch),         // DUAL/TRI MODE
    Special(Kind::kIdentity, 0x000),        // DSC ID
    OnOff(0x1A2, 7, kAcceptInhibit),        // DSC TX on DUPch
    Special(Kind::kIdentity, 0x010),        // ATIS ID
    Number(0x1A3, 2, 10, 999),              // ATIS INTERVAL
    OnOff(0x1A2, 3, kAcceptInhibit, true),  // TX without ATIS
    OnOff(0x1A2, 4, kEnableDisable),        // PRV.OVER_WR
    Number(0x1CB, 1, 1, 127),               // SCRAMBLER CODE
    {},
    {},
};

const CommonSetting& SettingOf(int fieldCode, int row) {
  static constexpr CommonSetting kNotApplicable{};
  if (row < 0 || row >= kRows) return kNotApplicable;
  if (fieldCode == 10) return kLeftTable[row];
  if (fieldCode == 20) return kRightTable[row];
  return kNotApplicable;
}

constexpr int kTimeOutOnBit = 7;  // of the second T.O.T. byte
constexpr int kBacklightOnBit = 7;
constexpr int kIdentityBytes = 6;  // five pairs of digits and the check byte

std::string Option(const std::string& list, int index, int width) {
  if (index < 0 || static_cast<size_t>((index + 1) * width) > list.size()) return {};
  return list.substr(static_cast<size_t>(index * width), static_cast<size_t>(width));
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// --- display -------------------------------------------------------------------------------

int ValueIndex(const MemoryImage& image, const CommonSetting& s) {
  return (image.ReadByte(s.address) >> s.shift) & s.mask;
}

std::string TimeDifferenceText(int minutes) {
  const int magnitude = minutes < 0 ? -minutes : minutes;
  std::string hours = std::to_string(magnitude / 60);
  if (hours.size() > 3) hours = hours.substr(hours.size() - 3);
  const int rest = magnitude % 60;
  return (minutes < 0 ? "-" : "") + hours + ":" + static_cast<char>('0' + rest / 10) +
         static_cast<char>('0' + rest % 10);
}

bool IdentityIsOn(const Bytes& identity) {
  int sum = 0;
  for (char b : identity) sum += static_cast<unsigned char>(b);
  return identity.size() == kIdentityBytes && sum % 256 == 255;
}

std::string IdentityText(const MemoryImage& image, int address) {
  const Bytes identity = image.ReadBytes(address, kIdentityBytes);
  if (!IdentityIsOn(identity)) return " OFF      ";
  std::string digits;
  for (int i = 0; i + 1 < kIdentityBytes; ++i) {
    const int b = static_cast<unsigned char>(identity[static_cast<size_t>(i)]) % 100;
    digits += static_cast<char>('0' + b / 10);
    digits += static_cast<char>('0' + b % 10);
  }
  return digits;
}

int StoredNumber(const MemoryImage& image, const CommonSetting& s) {
  return s.bytes == 2 ? ReadSigned16(image, s.address) : image.ReadByte(s.address);
}

std::string Display(const MemoryImage& image, const CommonSetting& s) {
  switch (s.kind) {
    case Kind::kNone:
      return std::string(kCellWidth, '-');
    case Kind::kOnOff: {
      const int bit = image.GetBit(s.shift, s.address);
      return Option(s.list, s.inverted ? 1 - bit : bit, kCellWidth);
    }
    case Kind::kValueList:
      return RightAligned(Option(s.list, ValueIndex(image, s), s.width), kCellWidth);
    case Kind::kTimeOut: {
      if (image.GetBit(kTimeOutOnBit, s.address + 1) == 0) return RightAligned("OFF", kCellWidth);
      const int value = (image.ReadByte(s.address + 1) & 0x7F) * 256 + image.ReadByte(s.address);
      return RightAligned(WholePartText(value, 10), kCellWidth);
    }
    case Kind::kTimeDifference:
      return RightAligned(TimeDifferenceText(ReadSigned16(image, s.address)), kCellWidth);
    case Kind::kBacklight: {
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

// --- edit ----------------------------------------------------------------------------------

constexpr NumberForm kWholeNumber{.maxIntegerDigits = 3};

void EditOnOff(MemoryImage& image, CellEditor& editor, const CommonSetting& s, std::string& text,
               std::string& key) {
  editor.ChooseOption(s.list, text, key);
  if (!KeyAccepts(key)) return;
  const int position = FindListEntry(s.list, text);
  if (position == 0) return;
  const int v = (position - 1) / kCellWidth;
  image.WriteBit(s.shift, s.address, s.inverted ? 1 - v : v);
}

void EditValueList(MemoryImage& image, CellEditor& editor, const CommonSetting& s,
                   std::string& key) {
  const std::string list = s.list;
  // A stored value beyond the list shows an empty cell; the choice then starts at the first.
  std::string value = Option(list, ValueIndex(image, s), s.width);
  if (value.empty()) value = Option(list, 0, s.width);
  editor.ChooseOption(list, value, key, kCellWidth - s.width);
  const char typed = UpperKey(key);
  if (!KeyAccepts(key) && (typed == 0 || !Contains(list, std::string(1, typed)))) return;
  const int position = FindListEntry(list, value);
  if (position == 0) return;
  const int index = (position - 1) / s.width;
  const int byte = image.ReadByte(s.address);
  image.WriteByte(s.address, (byte & ~(s.mask << s.shift)) | (index << s.shift));
}

void EditTimeOut(MemoryImage& image, CellEditor& editor, const CommonSetting& s,
                 const std::string& shown, std::string& key) {
  const int onAddress = s.address + 1;
  // Space and Backspace only switch the timer; the stored time stays for switching on again.
  if (key == KeySpace || key == KeyBackspace) {
    image.WriteBit(kTimeOutOnBit, onAddress, Contains(shown, "OFF"));
    return;
  }
  std::string entry;
  const char typed = UpperKey(key);
  if (typed != 0 && Contains("0123456789OFF", std::string(1, typed))) {
    entry = editor.EditLine(3, kCellWidth - 3, PrintableCharacters(), key);
  }
  if (!KeyAccepts(key)) return;
  if (UpperCased(Trimmed(entry)) == "OFF") {
    image.ClearBit(kTimeOutOnBit, onAddress);
    return;
  }
  const auto number = ParseEntryNumber(entry, kWholeNumber);
  if (!number) return;
  WriteWord(image, s.address, static_cast<int>(number->Scaled(0)) * 10);
  image.SetBit(kTimeOutOnBit, onAddress);
}

void EditTimeDifference(MemoryImage& image, CellEditor& editor, const CommonSetting& s,
                        std::string& key) {
  std::string entry = editor.EditLine(6, kCellWidth - 6, ":.0123456789-", key);
  if (key != KeyEnter) return;
  for (char& c : entry) {
    if (c == ':') c = '.';
  }
  // Hours, then minutes after the point: 5:3 and 5:30 are 330 minutes, 12:60 is 780.
  const auto x = ParseEntryNumber(
      entry, {.sign = true, .fraction = true, .maxIntegerDigits = 2, .maxFractionDigits = 5});
  if (!x || x->integer > 13 || (x->integer == 13 && x->fraction != 0)) return;
  long long scale = 1;
  for (int i = 0; i < x->fractionDigits; ++i) scale *= 10;
  const long long magnitude = x->integer * 60LL + RoundHalfEven(x->fraction * 100LL, scale);
  if (magnitude >= 781) return;
  WriteWord(image, s.address, static_cast<int>(x->negative ? -magnitude : magnitude));
}

void EditBacklight(MemoryImage& image, CellEditor& editor, const CommonSetting& s,
                   const std::string& shown, std::string& key) {
  const std::string list = kBacklightLevels;
  std::string choice;
  const char typed = UpperKey(key);
  if (typed == '1' || typed == '2' || typed == '3') {
    choice = key;
  } else if (typed == 'O' || typed == 'F' || key == KeySpace || key == KeyBackspace) {
    choice = shown.substr(kCellWidth - 3);
    if (FindListEntry(list, choice) == 0) choice = Option(list, 0, 3);
    editor.ChooseOption(list, choice, key, kCellWidth - 3);
  }
  const char last = UpperKey(key);
  if (!KeyAccepts(key) && (last == 0 || !Contains(list, std::string(1, last)))) return;
  const std::string chosen = Trimmed(choice);
  if (UpperCased(chosen) == "OFF") {
    image.ClearBit(kBacklightOnBit, s.address);
  } else if (chosen.size() == 1 && chosen[0] >= '1' && chosen[0] <= '3') {
    image.WriteByte(s.address, (image.ReadByte(s.address) & 0xFC) + (chosen[0] - '1'));
    image.SetBit(kBacklightOnBit, s.address);
  }
}

void EditIdentity(MemoryImage& image, CellEditor& editor, const CommonSetting& s,
                  const std::string& shown, std::string& key) {
  std::string text = shown;
  const char typed = UpperKey(key);
  if (key == KeySpace || key == KeyBackspace) {
    text = Contains(shown, "OFF") ? "0000000000" : "OFF";
  } else if (typed != 0 && Contains("0123456789OFF", std::string(1, typed))) {
    text = editor.EditLine(kCellWidth, 0, PrintableCharacters(), key);
  }
  if (!KeyAccepts(key)) return;
  if (UpperCased(Trimmed(text)) == "OFF") {
    image.WriteBytes(s.address, Bytes(kIdentityBytes, '\0'));
    return;
  }
  // Exactly ten digits: two to a byte, then the byte that makes the sum 255.
  if (text.size() != 10 || text.find_first_not_of("0123456789") != std::string::npos) return;
  Bytes identity;
  int sum = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int b = (text[i] - '0') * 10 + (text[i + 1] - '0');
    identity.push_back(static_cast<char>(b));
    sum += b;
  }
  identity.push_back(static_cast<char>(255 - sum % 256));
  image.WriteBytes(s.address, identity);
}

void EditNumber(MemoryImage& image, CellEditor& editor, const CommonSetting& s, std::string& key) {
  const std::string entry = editor.EditLine(3, kCellWidth - 3, "0123456789", key);
  if (key != KeyEnter) return;
  const auto number = ParseEntryNumber(entry, kWholeNumber);
  if (!number || number->integer > s.limit) return;
  const int value = number->integer * s.scale;
  if (s.bytes == 2) {
    WriteWord(image, s.address, value);
  } else {
    image.WriteByte(s.address, value);
  }
}

}  // namespace

std::string DisplayCommonSetting(const MemoryImage& image, int fieldCode, int row) {
  return Display(image, SettingOf(fieldCode, row));
}

std::string EditCommonSetting(MemoryImage& image, CellEditor& editor, int fieldCode, int row,
                              std::string& cellText, std::string key) {
  const CommonSetting& s = SettingOf(fieldCode, row);
  const std::string shown = Display(image, s);
  cellText = shown;
  switch (s.kind) {
    case Kind::kNone:
      break;
    case Kind::kOnOff:
      EditOnOff(image, editor, s, cellText, key);
      break;
    case Kind::kValueList:
      EditValueList(image, editor, s, key);
      break;
    case Kind::kTimeOut:
      EditTimeOut(image, editor, s, shown, key);
      break;
    case Kind::kTimeDifference:
      EditTimeDifference(image, editor, s, key);
      break;
    case Kind::kBacklight:
      EditBacklight(image, editor, s, shown, key);
      break;
    case Kind::kIdentity:
      EditIdentity(image, editor, s, shown, key);
      break;
    case Kind::kNumber:
      EditNumber(image, editor, s, key);
      break;
  }
  return key;
}

}  // namespace sw7240
