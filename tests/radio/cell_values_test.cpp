// SPDX-License-Identifier: GPL-3.0-or-later
// The value calls as the editors and the spreadsheet import use them: the rules in words,
// what a text means, where a cell's value lives, and the bytes a store lists.
#include "radio/cell_values.h"

#include <gtest/gtest.h>

#include "radio/channel_labels.h"
#include "radio/images.h"

namespace sw7240 {
namespace {

using test::BlankImage;
using test::With;

class CellValuesTest : public ::testing::Test {
 protected:
  CodecContext Screen(int code) const { return {code, &labels}; }
  const std::string labels = BuildChannelLabels();
  MemoryImage image = BlankImage();
};

// Flag cells on every channel screen: the letter or a blank, in either case.
TEST_F(CellValuesTest, FlagCellsTakeTheirLetterOrABlank) {
  struct Case {
    int screen, field, row;
    std::string text;
    bool stored;
    int address, value;  // the byte written
  };
  const Case cases[] = {
      {63, 1, 0, "I", true, 0x22, 0x08},   {63, 1, 0, "i", true, 0x22, 0x08},
      {64, 1, 0, "I", true, 0x22, 0x80},   {64, 2, 0, " l ", true, 0x22, 0x40},
      {63, 1, 0, "", true, 0x22, 0x00},    {63, 1, 0, " ", true, 0x22, 0x00},
      {63, 4, 0, "D", true, 0x22, 0x00},   {63, 4, 0, "", true, 0x22, 0x01},
      {62, 2, 9, "L", true, 0x12B, 0x04},  {65, 6, 58, "I", true, 0x20, 0x08},
      {68, 3, 23, "P", true, 0x121, 0x20}, {63, 1, 0, "X", false, 0, 0},
      {63, 1, 0, "II", false, 0, 0},       {63, 4, 1, "D", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.screen << "/" << c.field << "/" << c.row << " '" << c.text << "'");
    MemoryImage trial = BlankImage();
    const CellStore store = StoreCellText(trial, Screen(c.screen), c.field, c.row, c.text);
    EXPECT_EQ(store.stored, c.stored);
    if (c.stored) {
      EXPECT_EQ(store.writes, (std::vector<ByteWrite>{{c.address, c.value}}));
    } else {
      EXPECT_EQ(test::Differences(BlankImage(), trial), "");
    }
  }
  EXPECT_EQ(StoreCellText(image, Screen(63), 1, 0, "X").refusal.rule, "I or blank");
  EXPECT_EQ(StoreCellText(image, Screen(63), 4, 1, "D").refusal.reason,
            "cannot be set: the cell does not apply to this row");
}

TEST_F(CellValuesTest, RulesInWords) {
  struct Case {
    int screen, field, row;
    std::string rule;
  };
  const Case cases[] = {
      {67, 15, 18, "a frequency from 100 to 199.9875 MHz in steps of 12.5 kHz"},
      {69, 20, 4, "ten digits or OFF"},
      {69, 10, 2, "one of ENABLE, DISABLE"},
      {69, 20, 3, "one of DUALWATCH, TRI-WATCH"},
      {63, 3, 0, "P or blank"},
      {61, 0, 0, "a channel such as INT 16, USA 70A, 88 or F1, WX 1 to WX 10, or INHIBIT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeCellInput(image, Screen(c.screen), c.field, c.row).rule, c.rule);
  }
  EXPECT_EQ(DescribeCellInput(image, Screen(63), 4, 1).kind, CellInputKind::kNone);
  EXPECT_EQ(CellChoices(image, Screen(69), 10, 2), (std::vector<std::string>{"ENABLE", "DISABLE"}));
  EXPECT_EQ(CellChoices(image, Screen(63), 1, 0), (std::vector<std::string>{"", "I"}));
  EXPECT_EQ(CellChoices(image, Screen(61), 5, 13),
            (std::vector<std::string>{"INT  70", "USA  70", "70"}));
}

// Two texts mean the same value when the cell would show the same for both.
TEST_F(CellValuesTest, ShownAfterTellsWhatATextMeans) {
  struct Case {
    int screen, field, row;
    std::string text;
    std::string shown;  // empty: refused
  };
  const Case cases[] = {
      {67, 16, 18, "156.025", "156.0250"}, {68, 15, 19, "0156.025", "156.0250"},
      {61, 0, 0, "INT16", "INT  16 "},     {61, 0, 0, "int   16", "INT  16 "},
      {61, 5, 12, "16", "     16 "},       {69, 10, 2, "disable", " DISABLE  "},
      {69, 10, 1, "-0.30", "     -0:30"},  {69, 10, 1, "12:60", "     13:00"},
      {69, 20, 7, "007", "         7"},    {63, 1, 0, "i", "I"},
      {67, 16, 18, "156.03", ""},          {61, 5, 12, "INHIBIT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ShownValue shown = ShownAfter(image, Screen(c.screen), c.field, c.row, c.text);
    EXPECT_EQ(shown.taken, !c.shown.empty());
    EXPECT_EQ(shown.text, c.shown);
  }
  EXPECT_EQ(test::Differences(BlankImage(), image), "") << "ShownAfter stores nothing";
  EXPECT_EQ(CellText(image, Screen(67), 16, 18), "  0.0000");
  EXPECT_TRUE(CellApplies(image, Screen(61), 9, 0));
  image.WriteByte(0x152, 0x20);  // memory channel 0 becomes a WX channel: no duplex
  EXPECT_FALSE(CellApplies(image, Screen(61), 4, 0));
  EXPECT_EQ(CellText(image, Screen(61), 4, 0), "-");
}

// Cells on the same memory share bits: the free channel frequencies on both free screens,
// the INT and USA flags in one byte but not one bit.
TEST_F(CellValuesTest, CellMemoryFindsCellsOnTheSameBits) {
  EXPECT_EQ(CellMemory(Screen(67), 15, 18), CellMemory(Screen(68), 15, 18));
  EXPECT_EQ(CellMemory(Screen(67), 15, 18),
            (std::vector<MemoryBits>{{0x132, 0xFF}, {0x133, 0xFF}}));
  EXPECT_EQ(CellMemory(Screen(63), 2, 0), (std::vector<MemoryBits>{{0x22, 0x04}}));
  EXPECT_EQ(CellMemory(Screen(64), 2, 0), (std::vector<MemoryBits>{{0x22, 0x40}}));
  EXPECT_EQ(CellMemory(Screen(69), 10, 3), (std::vector<MemoryBits>{{0x1C9, 0xF0}}));
  EXPECT_EQ(CellMemory(Screen(69), 10, 11), (std::vector<MemoryBits>{{0x1C8, 0x83}}));
  EXPECT_EQ(CellMemory(Screen(61), 5, 12),
            (std::vector<MemoryBits>{{0x12C, 0xFF}, {0x12D, 0xFF}, {0x12E, 0xFF}}));
  EXPECT_EQ(CellMemory(Screen(61), 9, 12), (std::vector<MemoryBits>{{0x12E, 0x01}}));
  EXPECT_TRUE(CellMemory(Screen(69), 20, 12).empty());
  // Every cell that applies lives somewhere, and every place lies inside the image.
  for (int code = 61; code <= 69; ++code) {
    for (int field = 0; field <= 20; ++field) {
      for (int row = 0; row < 62; ++row) {
        const std::vector<MemoryBits> bits = CellMemory(Screen(code), field, row);
        EXPECT_EQ(bits.empty(), ResolveField(Screen(code), field, row).notApplicable)
            << code << "/" << field << "/" << row;
        for (const MemoryBits& b : bits) EXPECT_TRUE(b.address >= 0 && b.address < 0x1D0);
      }
    }
  }
}

}  // namespace
}  // namespace sw7240
