// SPDX-License-Identifier: GPL-3.0-or-later
// Memory images for the codec tests: the blank image of the stored memory map, the same with
// some bytes set, and the differences between two, for messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/definition_data.h"
#include "radio/cell_values.h"
#include "radio/memory_image.h"

namespace sw7240::test {

// The image of the stored memory map, all zero.
inline MemoryImage BlankImage() {
  MemoryImage image;
  DefinitionReader reader(DefinitionTableText("memory_map"));
  ReadMemoryMap(reader, image);
  return image;
}

// The image with some bytes set: {address, value} pairs.
inline MemoryImage With(MemoryImage image, const std::vector<std::pair<int, int>>& bytes) {
  for (const auto& [address, value] : bytes) image.WriteByte(address, value);
  return image;
}

// The addresses where two images differ, with the values of the second, for messages.
inline std::string Differences(const MemoryImage& expected, const MemoryImage& actual) {
  std::string out;
  for (int a = 0; a < expected.Size(); ++a) {
    if (expected.ReadByte(a) == actual.ReadByte(a)) continue;
    char line[64];
    std::snprintf(line, sizeof line, " [0x%03X] expected 0x%02X got 0x%02X", a,
                  expected.ReadByte(a), actual.ReadByte(a));
    out += line;
  }
  return out;
}

// One case of a table of stores: the bytes written, then the cell's text (`shown` reads it
// from the image) when the value was stored, or the reason and an untouched image when not.
template <typename Shown>
void ExpectStore(const CellStore& store, const MemoryImage& before, const MemoryImage& after,
                 const std::vector<ByteWrite>& written, const std::string& shownOrReason,
                 Shown shown) {
  EXPECT_EQ(store.stored, !written.empty());
  EXPECT_EQ(store.writes, written);
  if (store.stored) {
    EXPECT_EQ(shown(), shownOrReason);
  } else {
    EXPECT_EQ(store.refusal.reason, shownOrReason);
    EXPECT_EQ(Differences(before, after), "");
  }
}

inline std::string RightAlignedText(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace sw7240::test
