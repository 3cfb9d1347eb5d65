// SPDX-License-Identifier: GPL-3.0-or-later
// The field codec's dispatch: every cell goes to its family (cell_family_table.cpp), which
// knows from its own table where the cell lies in the image.
#include "radio/codec.h"

#include <algorithm>

#include "radio/cell_codes.h"
#include "radio/cell_families.h"

namespace sw7240 {

namespace {

// Pads with blanks or cuts on the right to the width; a negative width gives an empty text.
std::string Fit(std::string text, int width) {
  text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return text;
}

}  // namespace

ResolvedField ResolveField(const CodecContext& context, int fieldCode, int row) {
  return LocateCell(context, fieldCode, row).cell.field;
}

bool EditDecidesRow(int fieldCode) {
  return fieldCode == kChannelField || fieldCode == kChannelField + kRightHalf;
}

std::string DisplayField(const MemoryImage& image, const CodecContext& context, int fieldCode,
                         int row, int& width) {
  const LocatedCell located = LocateCell(context, fieldCode, row);
  if (located.kind.widthFixed) width = located.kind.width;
  const CellFamily* family = located.Family();
  if (family == nullptr) return std::string(static_cast<size_t>(std::max(width, 0)), '-');
  return Fit(family->display(image, located.cell, width), width);
}

}  // namespace sw7240
