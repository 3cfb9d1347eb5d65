// SPDX-License-Identifier: GPL-3.0-or-later
// Any image and any keys on the cells of the Memory channel, COMMON and free-channel
// screens: every cell shows in its width, and an edit of a protected memory channel slot
// leaves its check byte right.
//
// Input: 464 image bytes, a byte choosing the family and column, a byte choosing the row,
// then the keys (0 and the next byte make an extended key).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/state.h"
#include "fuzz_input.h"
#include "radio/cell_families.h"
#include "radio/channel_labels.h"
#include "ui/cell_editor.h"

namespace {

using sw7240::fuzz::kImageBytes;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool CheckByteRight(const sw7240::MemoryImage& image, int record) {
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += image.ReadByte(record + i);
  return sum % 256 == 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const sw7240::MemoryImage image = sw7240::fuzz::ImageFromInput(data, size);
  const std::string labels = sw7240::BuildChannelLabels();

  for (int row = -1; row <= 24; ++row) {
    for (int code = 0; code <= 9; ++code) {
      const int width = code % 5 == 0 ? 8 : 1;
      Require(sw7240::DisplayMemoryChannelCell(image, labels, code, row, width).size() ==
              static_cast<size_t>(width));
    }
    for (const int code : {10, 20})
      Require(sw7240::DisplayCommonSetting(image, code, row).size() == 10);
    for (const int code : {15, 16})
      Require(sw7240::DisplayFreeFrequency(image, code, row).size() == 8);
  }
  if (size < kImageBytes + 2) return 0;

  const int family = data[kImageBytes] % 3;
  const int column = data[kImageBytes] / 3;
  const int row = data[kImageBytes + 1] % 26 - 1;
  sw7240::fuzz::FuzzKeyTerminal terminal(data + kImageBytes + 2, size - kImageBytes - 2);
  sw7240::Platform platform;
  platform.terminal = &terminal;
  sw7240::ProgramState state(platform);
  state.image = image;
  state.screen.MoveCursor(5, 10);
  const std::string key = terminal.NextKey();
  if (family == 0) {
    const int code = column % 10;
    const std::string before = sw7240::DisplayMemoryChannelCell(image, labels, code, row, 8);
    sw7240::EditCell(state, {61, &labels}, code, row, key);
    const int protectedRecords[] = {0x12C, 0x006, 0x00A};  // right half, rows 12-14
    if (code >= 5 && row >= 12 && row <= 14 && before.find_first_not_of('-') != std::string::npos) {
      Require(CheckByteRight(state.image, protectedRecords[row - 12]));
    }
  } else if (family == 1) {
    sw7240::EditCell(state, {69, &labels}, column % 2 == 0 ? 10 : 20, row, key);
  } else {
    sw7240::EditCell(state, {67, &labels}, column % 2 == 0 ? 15 : 16, row, key);
  }
  Require(state.image.Size() == static_cast<int>(kImageBytes));
  return 0;
}
