// SPDX-License-Identifier: GPL-3.0-or-later
// Which family each cell of each screen belongs to, decided here and nowhere else, and the
// steps of each family as the codec's calls take them.
#include <initializer_list>

#include "radio/cell_codes.h"
#include "radio/cell_families.h"

namespace sw7240 {

namespace {

const std::string& Labels(const FamilyCell& cell, std::string& fallback) {
  return LabelsOf(*cell.context, fallback);
}
int Bit(const FamilyCell& cell) { return cell.field.bit + cell.field.nibbleOffset; }

constexpr CellFamily kChannelFlags = {
    .resolve = ResolveFlagCell,
    .applies = [](const MemoryImage&, const FamilyCell&) { return true; },
    .display =
        [](const MemoryImage& image, const FamilyCell& cell, int) {
          return DisplayFlagCell(image, cell.fieldCode, Bit(cell), cell.field.address);
        },
    .input =
        [](const MemoryImage& image, const FamilyCell& cell) {
          return FlagCellInput(image, cell.fieldCode, Bit(cell), cell.field.address);
        },
    .store =
        [](CellWriter& writer, const FamilyCell& cell, std::string_view text) {
          return StoreFlagCell(writer, cell.fieldCode, Bit(cell), cell.field.address, text);
        },
    .memory =
        [](const FamilyCell& cell) {
          return std::vector<MemoryBits>{{cell.field.address, 1 << Bit(cell)}};
        },
    .toggle = nullptr,
    .storeShown = nullptr,
    .checkBytes = nullptr,
};

constexpr CellFamily kFreeFrequencies = {
    .resolve = [](int, int fieldCode, int row) { return ResolveFreeFrequency(fieldCode, row); },
    .applies = [](const MemoryImage&, const FamilyCell&) { return true; },
    .display = [](const MemoryImage& image, const FamilyCell& cell,
                  int) { return DisplayFreeFrequency(image, cell.fieldCode, cell.row); },
    .input = [](const MemoryImage&, const FamilyCell&) { return FreeFrequencyInput(); },
    .store =
        [](CellWriter& writer, const FamilyCell& cell, std::string_view text) {
          return StoreFreeFrequency(writer, cell.fieldCode, cell.row, text);
        },
    .memory =
        [](const FamilyCell& cell) {
          return std::vector<MemoryBits>{{cell.field.address, 0xFF},
                                         {cell.field.address + 1, 0xFF}};
        },
    .toggle = nullptr,
    .storeShown = nullptr,
    .checkBytes = nullptr,
};

constexpr CellFamily kCommonSettings = {
    .resolve = [](int, int fieldCode, int row) { return ResolveCommonSetting(fieldCode, row); },
    .applies = [](const MemoryImage&, const FamilyCell&) { return true; },
    .display = [](const MemoryImage& image, const FamilyCell& cell,
                  int) { return DisplayCommonSetting(image, cell.fieldCode, cell.row); },
    .input =
        [](const MemoryImage& image, const FamilyCell& cell) {
          return CommonSettingInput(image, cell.fieldCode, cell.row);
        },
    .store =
        [](CellWriter& writer, const FamilyCell& cell, std::string_view text) {
          return StoreCommonSetting(writer, cell.fieldCode, cell.row, text);
        },
    .memory = [](const FamilyCell& cell) { return CommonSettingMemory(cell.fieldCode, cell.row); },
    .toggle =
        [](CellWriter& writer, const FamilyCell& cell) {
          return ToggleCommonSetting(writer, cell.fieldCode, cell.row);
        },
    .storeShown = nullptr,
    .checkBytes = nullptr,
};

constexpr CellFamily kMemoryChannels = {
    .resolve = [](int, int fieldCode, int row) { return ResolveMemoryChannelCell(fieldCode, row); },
    .applies =
        [](const MemoryImage& image, const FamilyCell& cell) {
          std::string fallback;
          return MemoryChannelCellApplies(image, Labels(cell, fallback), cell.fieldCode, cell.row);
        },
    .display =
        [](const MemoryImage& image, const FamilyCell& cell, int width) {
          std::string fallback;
          return DisplayMemoryChannelCell(image, Labels(cell, fallback), cell.fieldCode, cell.row,
                                          width);
        },
    .input =
        [](const MemoryImage& image, const FamilyCell& cell) {
          std::string fallback;
          return MemoryChannelInput(image, Labels(cell, fallback), cell.fieldCode, cell.row);
        },
    .store =
        [](CellWriter& writer, const FamilyCell& cell, std::string_view text) {
          std::string fallback;
          return StoreMemoryChannelCell(writer, Labels(cell, fallback), cell.fieldCode, cell.row,
                                        text);
        },
    .memory = [](const FamilyCell& cell) { return MemoryChannelMemory(cell.fieldCode, cell.row); },
    .toggle = nullptr,
    .storeShown =
        [](CellWriter& writer, const FamilyCell& cell) {
          std::string fallback;
          return StoreShownMemoryChannel(writer, Labels(cell, fallback), cell.fieldCode, cell.row);
        },
    .checkBytes =
        [](CellWriter& writer, const FamilyCell& cell) {
          return UpdateMemoryChannelCheckByte(writer, cell.fieldCode, cell.row);
        },
};

constexpr unsigned Fields(std::initializer_list<int> codes) {
  unsigned set = 0;
  for (int code : codes) set |= 1u << code;
  return set;
}
constexpr unsigned BothHalves(std::initializer_list<int> codes) {
  unsigned set = 0;
  for (int code : codes) set |= Fields({code, code + kRightHalf});
  return set;
}

struct FamilyRule {
  int firstScreen;
  int lastScreen;
  unsigned fields;  // Fields() of the field codes
  FieldKind kind;
};

// The first rule naming the screen and the field gives the cell's family. On the Memory
// channel screen the flag cells are those of the slots' records, not of the channel plans.
constexpr FamilyRule kFamilyRules[] = {
    {kMemoryChannelScreen,
     kMemoryChannelScreen,
     BothHalves({kChannelField}),
     {&kMemoryChannels, 8}},
    {kMemoryChannelScreen,
     kMemoryChannelScreen,
     BothHalves({kLockOutField, kLowPowerField, kDuplexField}),
     {&kMemoryChannels, 1}},
    {kWxScreen,
     kUsaFreeScreen,
     BothHalves({kInhibitField, kLockOutField, kLowPowerField, kDuplexField}),
     {&kChannelFlags, 1}},
    {kIntFreeScreen,
     kUsaFreeScreen,
     Fields({kRxFrequencyField, kTxFrequencyField}),
     {&kFreeFrequencies, 8}},
    {kCommonScreen,
     kCommonScreen,
     Fields({kCommonLeftField, kCommonRightField}),
     {&kCommonSettings, 10, true}},
};

}  // namespace

FieldKind KindOfField(int screenCode, int fieldCode) {
  if (fieldCode < 0 || fieldCode >= 32) return {};
  for (const FamilyRule& rule : kFamilyRules) {
    if (screenCode >= rule.firstScreen && screenCode <= rule.lastScreen &&
        (rule.fields & (1u << fieldCode)) != 0) {
      return rule.kind;
    }
  }
  return {};
}

LocatedCell LocateCell(const CodecContext& context, int fieldCode, int row) {
  LocatedCell located;
  located.kind = KindOfField(context.screenCode, fieldCode);
  located.cell = {&context, fieldCode, row, {}};
  if (located.kind.family != nullptr) {
    located.cell.field = located.kind.family->resolve(context.screenCode, fieldCode, row);
  }
  return located;
}

}  // namespace sw7240
