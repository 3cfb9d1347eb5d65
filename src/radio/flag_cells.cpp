// SPDX-License-Identifier: GPL-3.0-or-later
// Flag cells: one bit of a flag byte shown as one of two options of a column's list. The
// channel screens' table of which rows hold which flag bytes lives here.
#include "radio/cell_codes.h"
#include "radio/cell_families.h"

namespace sw7240 {

namespace {

enum class Plan { kChannels, kPrivate, kFree, kWeather };

struct FlagScreen {
  int code;
  Plan plan;
  int nibbleOffset;
  int lastFieldCode;  // the flag columns are 1 .. lastFieldCode and, on two halves, 6 .. 5 + it
  bool twoHalves;
};

constexpr FlagScreen kFlagScreens[] = {
    {kWxScreen, Plan::kWeather, 0, kLockOutField, false},
    {kIntScreen, Plan::kChannels, 0, kDuplexField, true},
    {kUsaScreen, Plan::kChannels, 4, kDuplexField, true},
    {kIntPrivateScreen, Plan::kPrivate, 0, kDuplexField, true},
    {kUsaPrivateScreen, Plan::kPrivate, 4, kDuplexField, true},
    {kIntFreeScreen, Plan::kFree, 0, kLowPowerField, false},
    {kUsaFreeScreen, Plan::kFree, 4, kLowPowerField, false},
};

// Rows firstRow..lastRow of one half hold the flag bytes from firstAddress on, one a row.
struct ChannelRun {
  Plan plan;
  int half;  // 0 left (field codes 1-4), 1 right (6-9)
  int firstRow;
  int lastRow;
  int firstAddress;
};

constexpr ChannelRun kChannelRuns[] = {
    {Plan::kChannels, 0, 0, 55, 0x22},  // 1, 1A ... 28, 28A
    {Plan::kChannels, 1, 0, 57, 0x98},  // 60, 60A ... 88, 88A
    {Plan::kPrivate, 0, 0, 61, 0x5A},   // 29, 29A ... 59, 59A
    {Plan::kPrivate, 1, 0, 55, 0xD2},   // 89, 89A ... 116, 116A
    {Plan::kPrivate, 1, 58, 59, 0x20},  // 0, 0A
    {Plan::kFree, 0, 0, 23, 0x10A},     // F1 ... P9
    {Plan::kWeather, 0, 0, 9, 0x122},   // WX 1 ... 10
};

constexpr int kFlagBytes = 0x20;         // channel code c owns the byte 0x20 + c
constexpr int kNamedChannelCodes = 234;  // codes from here on are F1 ... P9

bool IsFlagCode(int fieldCode) {
  const int column = fieldCode % kRightHalf;
  return fieldCode >= 0 && fieldCode < 2 * kRightHalf && column >= kInhibitField &&
         column <= kDuplexField;
}

// 3, 2, 1, 0 for CH INH, LOCK-OUT, LOW PWR, DUP.
int FlagBit(int fieldCode) { return kDuplexField - fieldCode % kRightHalf; }

}  // namespace

ResolvedField ResolveFlagCell(int screenCode, int fieldCode, int row) {
  const FlagScreen* screen = nullptr;
  for (const FlagScreen& s : kFlagScreens) {
    if (s.code == screenCode) screen = &s;
  }
  if (screen == nullptr || !IsFlagCode(fieldCode)) return {};
  const int half = fieldCode >= kRightHalf ? 1 : 0;
  if (half == 1 && !screen->twoHalves) return {};
  if (fieldCode - kRightHalf * half > screen->lastFieldCode) return {};
  for (const ChannelRun& run : kChannelRuns) {
    if (run.plan != screen->plan || run.half != half || row < run.firstRow || row > run.lastRow) {
      continue;
    }
    const int address = run.firstAddress + row - run.firstRow;
    const int bit = FlagBit(fieldCode);
    if (screen->plan != Plan::kWeather) {
      // An "A" channel (odd code below the named channels) has no duplex.
      const int channel = address - kFlagBytes;
      if (bit == 0 && channel < kNamedChannelCodes && channel % 2 == 1) return {};
    }
    // The weather channels use the low nibble on both plans.
    return {address, bit, screen->plan == Plan::kWeather ? 0 : screen->nibbleOffset, false};
  }
  return {};
}

std::string FlagOptionList(int fieldCode) {
  switch (fieldCode % kRightHalf) {
    case kInhibitField:
      return " I";
    case kLockOutField:
      return " L";
    case kLowPowerField:
      return " P";
    case kDuplexField:
      return "D ";
    default:
      return "  ";
  }
}

std::string DisplayFlagCell(const MemoryImage& image, int fieldCode, int bit, int address) {
  const std::string list = FlagOptionList(fieldCode);
  return std::string(1, list[static_cast<size_t>(image.GetBit(bit, address))]);
}

CellInput FlagCellInput(const MemoryImage& image, int fieldCode, int bit, int address) {
  CellInput input;
  input.kind = CellInputKind::kChoice;
  input.choices = FlagOptionList(fieldCode);
  input.choiceWidth = 1;
  input.current = DisplayFlagCell(image, fieldCode, bit, address);
  input.rule = ChoiceRule(input.choices, 1);
  return input;
}

CellStore StoreFlagCell(CellWriter& writer, int fieldCode, int bit, int address,
                        std::string_view text) {
  const std::string list = FlagOptionList(fieldCode);
  const int index = ChoiceIndex(list, 1, text);
  if (index < 0) return Refused(kNotAChoice, ChoiceRule(list, 1));
  writer.Bit(bit, address, index == 1);
  return writer.Stored();
}

}  // namespace sw7240
