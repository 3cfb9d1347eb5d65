// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/codec.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "radio/cell_families.h"
#include "radio/cell_values.h"
#include "radio/channel_labels.h"
#include "radio/images.h"
#include "tables/table_view.h"

namespace sw7240 {
namespace {

// Checks the path from a screen, field and row to memory and back to text: first where a cell
// lives, then what it shows, then the string helpers the cells use. The expected addresses are
// spelled out, so a moved record or a swapped bit fails here by name. One test instead compares
// the family table with the definitions read from data. The context built here holds a pointer to
// the caller's labels, so that string must outlive it; a temporary would leave it dangling.
CodecContext Screen(int code, const std::string& labels) {
  CodecContext context;
  context.screenCode = code;
  context.channelLabels = &labels;
  return context;
}

// INT and USA flags share one byte: bit 2 with nibble offset 4 on screen 64 is mask 0x40, while
// screen 63 uses 0x04 of the same address. Memory channel records are three bytes apart with the
// flags in the third, so row 3 starts at 0x150 + 9 = 0x159 and its flags are at 0x15B.
TEST(ResolveFieldTest, EveryScreenKind) {
  const std::string labels = BuildChannelLabels();
  struct Case {
    int screen, field, row;
    bool notApplicable;
    // These stay 0 in the rows marked not applicable, where they are not compared.
    int address = 0, bit = 0, nibble = 0;
  };
  const Case cases[] = {
      // INT and USA channel screens.
      {63, 1, 0, false, 0x22, 3, 0},
      {64, 2, 0, false, 0x22, 2, 4},
      {63, 4, 0, false, 0x22, 0, 0},
      {63, 4, 3, true},  // 2A has no duplex
      {63, 3, 3, false, 0x25, 1, 0},
      {63, 1, 55, false, 0x22 + 55, 3, 0},
      {63, 1, 56, true},
      {63, 3, 57, true},
      {63, 6, 0, false, 0x98, 3, 0},
      {64, 9, 56, false, 0x98 + 56, 0, 4},  // 88
      {64, 9, 57, true},                    // 88A
      {63, 7, 57, false, 0x98 + 57, 2, 0},
      // Private channels: 0 and 0A at the bottom of the right half.
      {65, 1, 0, false, 0x5A, 3, 0},
      {66, 8, 61 - 6, false, 0xD2 + 55, 1, 4},
      {65, 6, 56, true},
      {65, 6, 57, true},
      {65, 6, 58, false, 0x20, 3, 0},
      {65, 9, 58, false, 0x20, 0, 0},
      {65, 6, 59, false, 0x21, 3, 0},
      {65, 9, 59, true},
      {66, 7, 60, true},
      {66, 7, 61, true},
      // Free channels: flags of F1 ... P9, frequencies of P4 ... P9.
      {67, 1, 0, false, 0x10A, 3, 0},
      {68, 3, 23, false, 0x121, 1, 4},
      {67, 4, 0, true},
      {67, 6, 0, true},
      {67, 15, 17, true},
      {67, 15, 18, false, 0x132, 0, 0},
      {68, 16, 23, false, 0x144, 0, 0},
      // WX: the low nibble only.
      {62, 1, 9, false, 0x12B, 3, 0},
      {62, 2, 9, false, 0x12B, 2, 0},
      {62, 3, 0, true},
      {62, 6, 0, true},
      {62, 1, 10, true},
      // Memory channels: records and their flags bytes.
      {61, 0, 3, false, 0x159, 0, 0},
      {61, 2, 3, false, 0x15B, 2, 0},
      {61, 5, 7, false, 0x150 + 3 * 23, 0, 0},
      {61, 5, 8, true},
      {61, 9, 15, true},
      {61, 5, 11, false, 0x198, 0, 0},
      {61, 5, 12, false, 0x12C, 0, 0},
      {61, 9, 12, false, 0x12E, 0, 0},
      {61, 5, 13, false, 0x006, 0, 0},
      {61, 8, 14, false, 0x00C, 1, 0},
      {61, 7, 11, true},  // no lock-out on CALL ... DSCS
      {61, 7, 7, false, 0x150 + 3 * 23 + 2, 2, 0},
      {61, 1, 0, true},
      // Common settings.
      {69, 10, 2, false, 0x1A2, 1, 0},
      {69, 20, 4, false, 0x000, 0, 0},
      {69, 20, 11, true},
      {69, 20, 12, true},
      {69, 10, 12, false, 0x1C8, 2, 0},
      // Outside every table.
      {63, 1, -1, true},
      {63, 1, 58, true},
      {70, 1, 0, true},
      {69, 10, 13, true},
  };
  for (const Case& c : cases) {
    const ResolvedField r = ResolveField(Screen(c.screen, labels), c.field, c.row);
    SCOPED_TRACE(testing::Message()
                 << "screen " << c.screen << " field " << c.field << " row " << c.row);
    EXPECT_EQ(r.notApplicable, c.notApplicable);
    // A cell that does not apply has no place in memory, so its address, bit and nibble are left
    // unchecked.
    if (c.notApplicable) continue;
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.bit, c.bit);
    EXPECT_EQ(r.nibbleOffset, c.nibble);
  }
}

// The family table and the screen definitions in data/ must agree: every field a screen
// defines has a family, and its cells come out as wide as the definition's field.
TEST(CellFamilyTest, EveryDefinedFieldHasAFamilyOfItsWidth) {
  // The definitions have to be read before the loop, which takes the row counts and fields from
  // state.tables.
  ProgramState state{Platform{}};
  CreateMemoryImage(state);
  ReadDefinitions(state);
  for (int code = 61; code <= 69; ++code) {
    const int rows = state.tables.Screen(code).rowCount;
    for (const FieldDef& field : state.tables.Fields(code)) {
      SCOPED_TRACE(testing::Message() << "screen " << code << " field " << field.fieldCode);
      EXPECT_NE(KindOfField(code, field.fieldCode).family, nullptr);
      const CodecContext context = MakeCodecContext(state, code);
      // Rows that do not apply are skipped below, so a field that applied nowhere would pass
      // unnoticed without this flag.
      bool applies = false;
      for (int row = 0; row < rows; ++row) {
        if (!CellApplies(state.image, context, field.fieldCode, row)) continue;
        applies = true;
        EXPECT_EQ(CellText(state.image, context, field.fieldCode, row).size(),
                  static_cast<size_t>(field.width))
            << "row " << row;
      }
      EXPECT_TRUE(applies);
    }
  }
}

// D is stored inverted: a clear bit shows the letter and a set bit a blank, the reverse of I, L
// and P. That is why zero bytes show D and no other flag.
TEST(DisplayFieldTest, FlagCellsOfTheZeroImage) {
  const std::string labels = BuildChannelLabels();
  const MemoryImage image = test::BlankImage();
  struct Case {
    int screen, field, row, width;
    const char* text;
  };
  const Case cases[] = {
      {63, 1, 0, 1, " "},
      {63, 2, 0, 1, " "},
      {63, 3, 0, 1, " "},
      {63, 4, 0, 1, "D"},
      {64, 4, 2, 1, "D"},
      {63, 4, 1, 1, "-"},
      {63, 1, 57, 1, "-"},
      {65, 9, 58, 1, "D"},
      {62, 2, 0, 1, " "},
      {67, 15, 0, 8, "--------"},
      {69, 20, 12, 1, "----------"},
      {70, 1, 0, 1, "-"},
  };
  for (const Case& c : cases) {
    // DisplayField takes the width by reference and may change it, so it gets a copy and not the
    // const case.
    int width = c.width;
    EXPECT_EQ(DisplayField(image, Screen(c.screen, labels), c.field, c.row, width), c.text)
        << c.screen << " " << c.field << " " << c.row;
  }
  // A common setting is ten wide whatever the caller passes in; the call writes that back.
  int width = 1;
  DisplayField(image, Screen(69, labels), 10, 0, width);
  EXPECT_EQ(width, 10);
}

TEST(DisplayFieldTest, SetBitsShowTheirLetter) {
  const std::string labels = BuildChannelLabels();
  // 0x0F sets the four INT flags and leaves the USA nibble clear, so screen 63 loses its D while
  // screen 64 keeps it. In 0xF4 the WX cells must ignore the high nibble: bit 2 alone shows L.
  const MemoryImage image = test::With(test::BlankImage(), {{0x22, 0x0F}, {0x12B, 0xF4}});
  struct Case {
    int screen, field, row;
    const char* text;
  };
  const Case cases[] = {
      {63, 1, 0, "I"}, {63, 2, 0, "L"}, {63, 3, 0, "P"}, {63, 4, 0, " "},
      {64, 1, 0, " "}, {64, 4, 0, "D"}, {62, 1, 9, " "}, {62, 2, 9, "L"},
  };
  for (const Case& c : cases) {
    int width = 1;
    EXPECT_EQ(DisplayField(image, Screen(c.screen, labels), c.field, c.row, width), c.text)
        << c.screen << " " << c.field << " " << c.row;
  }
}

// A character's place in the list equals the bit value that shows it, so D comes first in its
// list. Codes 1 to 4 and 6 to 9 name the same flags in the two halves of a screen.
TEST(FlagCellTest, OptionLists) {
  EXPECT_EQ(FlagOptionList(1), " I");
  EXPECT_EQ(FlagOptionList(7), " L");
  EXPECT_EQ(FlagOptionList(3), " P");
  EXPECT_EQ(FlagOptionList(9), "D ");
}

// With three places before the point, 1560 keeps its last three digits and becomes 560.0000. A
// text with two points gives an empty result, and an empty text counts as 0.
TEST(FormatFixedPointTest, Layouts) {
  struct Case {
    std::string number;
    int w, f;
    std::string want;
  };
  const Case cases[] = {
      {"156", 3, 4, "156.0000"},      {" 156.05", 3, 4, "156.0500"},
      {" .5", 10, 0, "         0"},   {"1.2.3", 3, 4, ""},
      {"1.2.3", 10, 0, ""},           {"1560", 3, 4, "560.0000"},
      {"156.", 3, 4, "156.0000"},     {"", 3, 4, "  0.0000"},
      {"21.8", 3, 4, " 21.8000"},     {"156.012345", 3, 4, "156.0123"},
      {"  7  ", 10, 0, "         7"}, {"12. ", 3, 2, " 12.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixedPoint(c.number, c.w, c.f, '.'), c.want)
        << "'" << c.number << "' " << c.w << " " << c.f;
  }
}

// Positions count from 1, and 0 means not found. The list is cut into slots as long as the item,
// so "inhibit " is compared at 1, 9, 17 and 25 and found in the last. "NT  " does occur at
// position 2, but no four-character slot starts there.
TEST(FindListEntryTest, SlotsAsWideAsTheItem) {
  const std::string list = "INT  16 USA  16 WX    1 INHIBIT ";
  EXPECT_EQ(FindListEntry(list, "usa "), 9);
  EXPECT_EQ(FindListEntry(list, " 16 "), 5);
  EXPECT_EQ(FindListEntry(list, "inhibit "), 25);
  EXPECT_EQ(FindListEntry(list, "WX  "), 17);
  EXPECT_EQ(FindListEntry(list, "NT  "), 0);  // slots only, not any place
  EXPECT_EQ(FindListEntry(list, ""), 0);
  EXPECT_EQ(FindListEntry("ABC", "ABCD"), 0);
  const std::string labels = BuildChannelLabels();
  // Each label slot is four characters, so the slot with index 32 starts at 4 * 32 + 1 = 129.
  EXPECT_EQ(FindListEntry(labels, " 16 "), 4 * 32 + 1);
  EXPECT_EQ(FindListEntry(labels, " p9 "), 4 * 257 + 1);
}

// 0x20 to 0x7F is 96 characters, with DEL counted in.
TEST(PrintableCharactersTest, SpaceToDel) {
  const std::string chars = PrintableCharacters();
  ASSERT_EQ(chars.size(), 96u);
  EXPECT_EQ(chars.front(), ' ');
  EXPECT_EQ(chars.back(), '\x7F');
}

}  // namespace
}  // namespace sw7240
