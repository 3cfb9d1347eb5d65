// SPDX-License-Identifier: GPL-3.0-or-later
// The field codec's dispatch: every cell goes to its family (flag cells, memory channels,
// common settings, free channel frequencies), which knows from its own table where the cell
// lies in the image.
#include "radio/codec.h"

#include <algorithm>

#include "radio/cell_families.h"

namespace sw7240 {

namespace {

bool IsFreeScreen(int code) { return code == 67 || code == 68; }
bool IsFrequencyCode(int fieldCode) { return fieldCode == 15 || fieldCode == 16; }
bool IsCommonCode(int fieldCode) { return fieldCode == 10 || fieldCode == 20; }

std::string Fit(std::string text, int width) {
  text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return text;
}

}  // namespace

ResolvedField ResolveField(const CodecContext& context, int fieldCode, int row) {
  const int code = context.screenCode;
  if (code == 61) return ResolveMemoryChannelCell(fieldCode, row);
  if (code == 69) return ResolveCommonSetting(fieldCode, row);
  if (IsFreeScreen(code) && IsFrequencyCode(fieldCode)) return ResolveFreeFrequency(fieldCode, row);
  return ResolveFlagCell(code, fieldCode, row);
}

bool EditDecidesRow(int fieldCode) { return fieldCode == 0 || fieldCode == 5; }

std::string DisplayField(const MemoryImage& image, const CodecContext& context, int fieldCode,
                         int row, int& width) {
  if (context.screenCode == 69 && IsCommonCode(fieldCode)) width = 10;
  const ResolvedField field = ResolveField(context, fieldCode, row);
  if (field.notApplicable) return std::string(static_cast<size_t>(std::max(width, 0)), '-');
  if (context.screenCode == 61) {
    std::string fallback;
    const std::string& labels = LabelsOf(context, fallback);
    return Fit(DisplayMemoryChannelCell(image, labels, fieldCode, row, width), width);
  }
  if (IsCommonCode(fieldCode)) return Fit(DisplayCommonSetting(image, fieldCode, row), width);
  if (IsFrequencyCode(fieldCode)) return Fit(DisplayFreeFrequency(image, fieldCode, row), width);
  return Fit(DisplayFlagCell(image, fieldCode, field.bit + field.nibbleOffset, field.address),
             width);
}

}  // namespace sw7240
