// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/memory_image.h"

#include <gtest/gtest.h>

#include "base/definition_data.h"
#include "radio/channel_labels.h"

namespace sw7240 {
namespace {

// Checks the memory image built from the stored map, its bounds and bit operations, and the
// channel label table. Tests of the image start from StoredImage, which returns a separate zeroed
// image that they can change freely.
MemoryImage StoredImage() {
  MemoryImage image;
  DefinitionReader reader(DefinitionTableText("memory_map"));
  ReadMemoryMap(reader, image);
  return image;
}

TEST(MemoryImageTest, StoredMapGives464BytesIn29Blocks) {
  const MemoryImage image = StoredImage();
  EXPECT_EQ(image.Size(), 464);
  EXPECT_EQ(image.ImageBase(), -1);
  ASSERT_EQ(image.Blocks().size(), 29u);
  // Each block must begin where the previous one ended, so the map has no gaps or overlaps: 29 *
  // 16 = 464 = 0x1D0.
  int next = 0;
  for (const Block& b : image.Blocks()) {
    EXPECT_EQ(b.address, next);
    EXPECT_EQ(b.length, 16);
    next += b.length;
  }
  EXPECT_EQ(next, 0x1D0);
  EXPECT_EQ(image.ReadBytes(0, 464), std::string(464, '\0'));
  MemoryImage changed = image;
  EXPECT_EQ(changed, image);
  changed.WriteByte(0x1CF, 1);
  EXPECT_NE(changed, image) << "images compare by their bytes";
}

TEST(MemoryImageTest, ReadsAndWritesStayInside) {
  MemoryImage image = StoredImage();
  // Only two bytes remain from 0x1CE, so the third is dropped and the image does not grow. Reads
  // past the end are shortened in the same way.
  image.WriteBytes(0x1CE, "\x01\x02\x03");
  EXPECT_EQ(image.Size(), 464);
  EXPECT_EQ(image.ReadBytes(0x1CE, 5), "\x01\x02");
  EXPECT_EQ(image.ReadBytes(0x1CF, 2).size(), 1u);
  EXPECT_EQ(image.ReadBytes(0x1D0, 2), "");
  EXPECT_EQ(image.ReadBytes(0, 0), "");
  // The first three bytes fall on addresses -3 to -1 and are dropped; the fourth lands on address
  // 0.
  image.WriteBytes(-3, "\x07\x07\x07\x07");
  EXPECT_EQ(image.ReadByte(0), 7);
  image.WriteBytes(5, "");
  EXPECT_EQ(image.ReadByte(5), 0);
}

TEST(MemoryImageTest, BitOperations) {
  MemoryImage image = StoredImage();
  const int a = 0x40;
  struct Case {
    int before;
    void (*op)(MemoryImage&, int);
    int after;
  };
  // Bit 0 is the lowest, so bit 7 is 0x80. Each starting value has the target bit in the opposite
  // state, so an operation that did nothing would fail. The value 5 shows that the argument need
  // not be 1 to count as set.
  const Case cases[] = {
      {0xFE, [](MemoryImage& m, int x) { m.SetBit(0, x); }, 0xFF},
      {0xFF, [](MemoryImage& m, int x) { m.ClearBit(7, x); }, 0x7F},
      {0x00, [](MemoryImage& m, int x) { m.WriteBit(7, x, 5); }, 0x80},
      {0xFF, [](MemoryImage& m, int x) { m.WriteBitInverted(7, x, 5); }, 0x7F},
      {0x00, [](MemoryImage& m, int x) { m.WriteBitInverted(7, x, 0); }, 0x80},
  };
  for (const Case& c : cases) {
    image.WriteByte(a, c.before);
    c.op(image, a);
    EXPECT_EQ(image.ReadByte(a), c.after) << c.before;
  }
  image.WriteByte(a, 0x08);
  // The result is 1, not the mask value 8.
  EXPECT_EQ(image.GetBit(3, a), 1);
  EXPECT_EQ(image.GetBitInverted(3, a), 0);
}

TEST(ChannelLabelsTest, NumberedThenNamed) {
  const std::string labels = BuildChannelLabels();
  // 258 labels of four characters each. Numbered channels take two codes, 2n for the plain one and
  // 2n + 1 for the one with A, so 70 is 140 and 116A is 233; the named ones start at 234.
  ASSERT_EQ(labels.size(), 1032u);
  const std::pair<int, const char*> cases[] = {{0, "  0 "},   {1, "  0A"},   {32, " 16 "},
                                               {140, " 70 "}, {199, " 99A"}, {200, "100 "},
                                               {233, "116A"}, {234, " F1 "}, {257, " P9 "}};
  for (const auto& [code, label] : cases) EXPECT_EQ(ChannelLabel(labels, code), label) << code;
  // Codes just outside 0 to 257 give an empty text.
  EXPECT_EQ(ChannelLabel(labels, 258), "");
  EXPECT_EQ(ChannelLabel(labels, -1), "");
}

}  // namespace
}  // namespace sw7240
