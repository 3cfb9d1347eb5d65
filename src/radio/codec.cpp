// The field codec's dispatch: every cell resolved to its place in the image, then shown or
// edited by its family (flag cells here; memory channels, common settings and free channel
// frequencies in files of their own).
#include "radio/codec.h"

#include <algorithm>

#include "radio/channel_labels.h"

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
    {62, Plan::kWeather, 0, 2, false}, {63, Plan::kChannels, 0, 4, true},
    {64, Plan::kChannels, 4, 4, true}, {65, Plan::kPrivate, 0, 4, true},
    {66, Plan::kPrivate, 4, 4, true},  {67, Plan::kFree, 0, 3, false},
    {68, Plan::kFree, 4, 3, false},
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

// Memory channel screen: the slot records of the right half's rows 8-15.
constexpr int kMemoryRecords = 0x150;
constexpr int kSpecialSlots[] = {-1, -1, -1, 0x198, 0x12C, 0x006, 0x00A, -1};  // rows 8-15

struct CommonCell {
  int address;
  int bit;
};
// Common settings by row, left table (code 10) and right table (code 20); address -1: none.
constexpr CommonCell kCommonLeft[] = {
    {0x1A0, 0}, {0x1CE, 0}, {0x1A2, 1}, {0x1C9, 4}, {0x1A2, 0}, {0x1C9, 0}, {0x1A2, 2},
    {0x1C7, 0}, {0x1CC, 0}, {0x1CA, 2}, {0x1CA, 3}, {0x1C8, 7}, {0x1C8, 2},
};
constexpr CommonCell kCommonRight[] = {
    {0x1A2, 5}, {0x1CA, 0}, {0x1A2, 6}, {0x1CA, 1}, {0x000, 0}, {0x1A2, 7}, {0x010, 0},
    {0x1A3, 0}, {0x1A2, 3}, {0x1A2, 4}, {0x1CB, 0}, {-1, 0},    {-1, 0},
};

// Free channel frequencies: rows 18-23 (P4-P9), four bytes each from 0x130, TX first.
constexpr int kFirstFrequencyRow = 18;
constexpr int kLastFrequencyRow = 23;

bool IsFlagCode(int fieldCode) {
  return (fieldCode >= 1 && fieldCode <= 4) || (fieldCode >= 6 && fieldCode <= 9);
}

// 3, 2, 1, 0 for CH INH, LOCK-OUT, LOW PWR, DUP.
int FlagBit(int fieldCode) { return 4 - fieldCode % 5; }

ResolvedField Applicable(int address, int bit, int nibbleOffset = 0) {
  return {address, bit, nibbleOffset, false};
}

ResolvedField ResolveFlagScreen(const FlagScreen& screen, int fieldCode, int row) {
  if (!IsFlagCode(fieldCode)) return {};
  const int half = fieldCode >= 6 ? 1 : 0;
  if (half == 1 && !screen.twoHalves) return {};
  if (fieldCode - 5 * half > screen.lastFieldCode) return {};
  for (const ChannelRun& run : kChannelRuns) {
    if (run.plan != screen.plan || run.half != half || row < run.firstRow || row > run.lastRow) {
      continue;
    }
    const int address = run.firstAddress + row - run.firstRow;
    const int bit = FlagBit(fieldCode);
    if (screen.plan != Plan::kWeather) {
      // An "A" channel (odd code below the named channels) has no duplex.
      const int channel = address - kFlagBytes;
      if (bit == 0 && channel < kNamedChannelCodes && channel % 2 == 1) return {};
    }
    // The weather channels use the low nibble on both plans.
    return Applicable(address, bit, screen.plan == Plan::kWeather ? 0 : screen.nibbleOffset);
  }
  return {};
}

ResolvedField ResolveMemoryChannel(int fieldCode, int row) {
  if (fieldCode < 0 || fieldCode > 9 || fieldCode % 5 == 1 || row < 0 || row > 15) return {};
  const bool right = fieldCode >= 5;
  int record = kMemoryRecords + 3 * (right ? 16 + row : row);
  if (right && row >= 8) {
    record = kSpecialSlots[row - 8];
    if (record < 0) return {};
    if (fieldCode == 7) return {};  // the special slots have no lock-out
  }
  if (fieldCode % 5 == 0) return Applicable(record, 0);
  return Applicable(record + 2, FlagBit(fieldCode));
}

ResolvedField ResolveCommonSetting(int fieldCode, int row) {
  if ((fieldCode != 10 && fieldCode != 20) || row < 0 || row > 12) return {};
  const CommonCell& cell = (fieldCode == 10 ? kCommonLeft : kCommonRight)[row];
  if (cell.address < 0) return {};
  return Applicable(cell.address, cell.bit);
}

ResolvedField ResolveFrequency(int fieldCode, int row) {
  if ((fieldCode != 15 && fieldCode != 16) || row < kFirstFrequencyRow || row > kLastFrequencyRow) {
    return {};
  }
  return Applicable((fieldCode == 15 ? 234 : 232) + 4 * row, 0);
}

bool IsFreeScreen(int code) { return code == 67 || code == 68; }

std::string Fit(std::string text, int width) {
  text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return text;
}

const std::string& Labels(const CodecContext& context, std::string& fallback) {
  if (context.channelLabels != nullptr) return *context.channelLabels;
  fallback = BuildChannelLabels();
  return fallback;
}

}  // namespace

ResolvedField ResolveField(const CodecContext& context, int fieldCode, int row) {
  const int code = context.screenCode;
  if (code == 61) return ResolveMemoryChannel(fieldCode, row);
  if (code == 69) return ResolveCommonSetting(fieldCode, row);
  if (IsFreeScreen(code) && (fieldCode == 15 || fieldCode == 16))
    return ResolveFrequency(fieldCode, row);
  for (const FlagScreen& screen : kFlagScreens) {
    if (screen.code == code) return ResolveFlagScreen(screen, fieldCode, row);
  }
  return {};
}

bool EditDecidesRow(int fieldCode) { return fieldCode == 0 || fieldCode == 5; }

std::string DisplayField(const MemoryImage& image, const CodecContext& context, int fieldCode,
                         int row, int& width) {
  if (context.screenCode == 69 && (fieldCode == 10 || fieldCode == 20)) width = 10;
  const ResolvedField field = ResolveField(context, fieldCode, row);
  if (field.notApplicable) return std::string(static_cast<size_t>(std::max(width, 0)), '-');
  if (context.screenCode == 61) {
    std::string fallback;
    return Fit(DisplayMemoryChannelCell(image, Labels(context, fallback), fieldCode, row, width),
               width);
  }
  if (IsFlagCode(fieldCode)) {
    return Fit(DisplayFlagCell(image, fieldCode, field.bit + field.nibbleOffset, field.address),
               width);
  }
  if (fieldCode == 10 || fieldCode == 20)
    return Fit(DisplayCommonSetting(image, fieldCode, row), width);
  return Fit(DisplayFreeFrequency(image, fieldCode, row), width);
}

std::string EditField(MemoryImage& image, const CodecContext& context, CellEditor& editor,
                      int fieldCode, int row, std::string& cellText, std::string key) {
  const ResolvedField field = ResolveField(context, fieldCode, row);
  if (field.notApplicable) return key;
  if (context.screenCode == 61) {
    std::string fallback;
    return EditMemoryChannelCell(image, Labels(context, fallback), editor, fieldCode, row, cellText,
                                 key);
  }
  if (IsFlagCode(fieldCode)) {
    return EditFlagCell(image, editor, fieldCode, field.bit + field.nibbleOffset, field.address,
                        cellText, key);
  }
  if (fieldCode == 10 || fieldCode == 20) {
    return EditCommonSetting(image, editor, fieldCode, row, cellText, key);
  }
  return EditFreeFrequency(image, editor, fieldCode, row, cellText, key);
}

}  // namespace sw7240
