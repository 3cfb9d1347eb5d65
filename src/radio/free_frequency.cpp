// SPDX-License-Identifier: GPL-3.0-or-later
// Receive and transmit frequencies of the free channels P4-P9: signed 16-bit counts of
// 12.5 kHz steps, from 0 MHz for transmit and from 21.8 MHz for receive.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "radio/cell_codes.h"
#include "radio/cell_entry.h"
#include "radio/cell_families.h"

namespace sw7240 {
namespace {

constexpr int kCellWidth = 8;
constexpr int kFirstRow = 18;  // P4
constexpr int kLastRow = 23;   // P9
// Valid entries in units of 0.1 kHz: 100 MHz up to 200 MHz, on the 12.5 kHz raster.
constexpr long long kLowest = 1000000;
constexpr long long kBeyond = 2000000;
constexpr long long kRaster = 125;

struct FrequencyColumn {
  int fieldCode;
  int firstAddress;  // of row 0; four bytes per row
  float baseMHz;     // frequency of the value 0, added in single precision
  double baseKHz;    // the same base taken off an entry: 21.8 in single precision, x 1000
};

constexpr FrequencyColumn kColumns[] = {
    {kRxFrequencyField, 234, 21.8f, 21799.999237060547},
    {kTxFrequencyField, 232, 0.0f, 0.0},
};

const FrequencyColumn* ColumnOf(int fieldCode, int row) {
  if (row < kFirstRow || row > kLastRow) return nullptr;
  for (const FrequencyColumn& column : kColumns) {
    if (column.fieldCode == fieldCode) return &column;
  }
  return nullptr;
}

int AddressOf(const FrequencyColumn& column, int row) { return column.firstAddress + 4 * row; }

// The single-precision value to 7 significant digits, then rounded to the four decimals of
// the cell. Cutting the digits instead would show 64.0249 for a stored 64.025 MHz, since the
// sum with 21.8 falls a hair short in single precision below 100 MHz.
std::string FrequencyText(float mhz) {
  char seven[32];
  std::snprintf(seven, sizeof seven, "%.7g", static_cast<double>(mhz));
  char four[32];
  std::snprintf(four, sizeof four, "%.4f", std::strtod(seven, nullptr));
  return four;
}

constexpr const char* kRule = "a frequency from 100 to 199.9875 MHz in steps of 12.5 kHz";

}  // namespace

ResolvedField ResolveFreeFrequency(int fieldCode, int row) {
  const FrequencyColumn* column = ColumnOf(fieldCode, row);
  if (column == nullptr) return {};
  return {AddressOf(*column, row), 0, 0, false};
}

std::string DisplayFreeFrequency(const MemoryImage& image, int fieldCode, int row) {
  const FrequencyColumn* column = ColumnOf(fieldCode, row);
  if (column == nullptr) return std::string(kCellWidth, '-');
  const int v = ReadSigned16(image, AddressOf(*column, row));
  float mhz = static_cast<float>(v) * 12.5f / 1000.0f;
  mhz += column->baseMHz;
  const std::string text = FrequencyText(mhz);
  // A negative value from a loaded image keeps its sign: the integer places widen and the
  // decimals give way so that the cell stays 8 wide.
  const int integerLength =
      static_cast<int>(text.find('.') == std::string::npos ? text.size() : text.find('.'));
  const int integerPlaces = integerLength > 3 ? integerLength : 3;
  return FormatFixedPoint(text, integerPlaces, kCellWidth - 1 - integerPlaces, '.');
}

CellInput FreeFrequencyInput() {
  CellInput input;
  input.kind = CellInputKind::kEntry;
  input.rule = kRule;
  input.entryWidth = kCellWidth;
  input.entryCharacters = ".0123456789";
  return input;
}

CellStore StoreFreeFrequency(CellWriter& writer, int fieldCode, int row, std::string_view text) {
  const FrequencyColumn* column = ColumnOf(fieldCode, row);
  if (column == nullptr)
    return Refused("cannot be set: the cell does not apply to this row", kRule);
  if (auto refused = RefusedEntryForm(text, FreeFrequencyInput())) return *refused;
  const auto number = ParseEntryNumber(
      text, {.sign = false, .fraction = true, .maxIntegerDigits = 3, .maxFractionDigits = 4});
  if (!number) return Refused("is not a frequency", kRule);
  const long long tenthsOfKHz = number->Scaled(4);
  if (tenthsOfKHz < kLowest || tenthsOfKHz >= kBeyond) return Refused("is out of range", kRule);
  if (tenthsOfKHz % kRaster != 0) return Refused("is not in steps of 12.5 kHz", kRule);
  const double kHz = static_cast<double>(tenthsOfKHz) / 10.0;
  const double steps = std::nearbyint((kHz - column->baseKHz) / 12.5);  // ties to even
  writer.Word(AddressOf(*column, row), static_cast<int>(steps));
  return writer.Stored();
}

}  // namespace sw7240
