// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "radio/cell_entry.h"
#include "radio/cell_families.h"
#include "radio/images.h"

namespace sw7240 {
namespace {

using test::BlankImage;
using test::With;

// Checks the free-frequency cells both ways: words in the memory image turned into text, and typed
// text turned into bytes or a refusal. Each row from 18 to 23 has four bytes starting at 0x130,
// the transmit word first and the receive word two bytes later, low byte first. Both words count
// 12.5 kHz steps, but the receive word counts them from 21.8 MHz. The later tests sweep the whole
// 16-bit range for display, then feed shown texts back through the store path.
constexpr int kRx = 15;
constexpr int kTx = 16;

// Changes the image in place and returns the bytes written or the refusal. The context carries a
// null where the memory channel tests pass their channel labels.
CellStore Store(MemoryImage& image, int fieldCode, int row, const std::string& text) {
  return StoreCellText(image, CodecContext{67, nullptr}, fieldCode, row, text);
}

TEST(FreeFrequencyTest, BlankImageShowsTheBaseFrequencies) {
  const MemoryImage image = BlankImage();
  for (int row = 0; row < 24; ++row) {
    SCOPED_TRACE(row);
    // A zero receive word shows as 21.8 MHz because the base is added on display; a zero transmit
    // word shows as 0. Rows below 18 have no such cell and show dashes.
    EXPECT_EQ(DisplayFreeFrequency(image, kRx, row), row < 18 ? "--------" : " 21.8000");
    EXPECT_EQ(DisplayFreeFrequency(image, kTx, row), row < 18 ? "--------" : "  0.0000");
  }
  // Rows just outside the screen and a field code that is neither column give dashes as well.
  EXPECT_EQ(DisplayFreeFrequency(image, kTx, 24), "--------");
  EXPECT_EQ(DisplayFreeFrequency(image, kTx, -1), "--------");
  EXPECT_EQ(DisplayFreeFrequency(image, 1, 18), "--------");
}

TEST(FreeFrequencyTest, TextsStoreExactBytesOrAreRefusedWithTheReason) {
  struct Case {
    int fieldCode;
    int row;
    std::string text;
    std::vector<ByteWrite> written;  // empty: refused
    std::string shownOrReason;
  };
  // For 156.025 MHz, transmit stores 156.025 / 0.0125 = 12482 = 0x30C2, and receive stores
  // (156.025 - 21.8) / 0.0125 = 10738 = 0x29F2. Row 23 starts at 0x130 + 4 * 5 = 0x144. Outer
  // blanks do not count towards the eight characters, but a blank inside the text is refused.
  const Case cases[] = {
      {kTx, 18, "156.025", {{0x130, 0xC2}, {0x131, 0x30}}, "156.0250"},
      {kRx, 18, "156.025", {{0x132, 0xF2}, {0x133, 0x29}}, "156.0250"},
      {kRx, 18, "156.0125", {{0x132, 0xF1}, {0x133, 0x29}}, "156.0125"},
      {kTx, 23, "100", {{0x144, 8000 & 0xFF}, {0x145, 8000 >> 8}}, "100.0000"},
      {kTx, 19, "199.9875", {{0x134, 15999 & 0xFF}, {0x135, 15999 >> 8}}, "199.9875"},
      {kTx, 20, "156.8", {{0x138, 12544 & 0xFF}, {0x139, 12544 >> 8}}, "156.8000"},
      {kTx, 21, "156.", {{0x13C, 12480 & 0xFF}, {0x13D, 12480 >> 8}}, "156.0000"},
      {kTx, 22, "0156.025", {{0x140, 0xC2}, {0x141, 0x30}}, "156.0250"},
      {kRx, 23, "100", {{0x146, 6256 & 0xFF}, {0x147, 6256 >> 8}}, "100.0000"},
      {kTx, 18, " 156.025  ", {{0x130, 0xC2}, {0x131, 0x30}}, "156.0250"},  // as an entry holds it
      // Out of range, off the raster, malformed.
      {kTx, 18, "200", {}, "is out of range"},
      {kTx, 18, "99.9875", {}, "is out of range"},
      {kTx, 18, "", {}, "is out of range"},  // an empty entry is 0
      {kRx, 18, "156.03", {}, "is not in steps of 12.5 kHz"},
      {kTx, 18, "1560", {}, "is not a frequency"},
      {kTx, 18, "1156.025", {}, "is not a frequency"},  // not read as 156.025
      {kTx, 18, "156..025", {}, "is not a frequency"},
      {kTx, 18, "1.5.6", {}, "is not a frequency"},
      {kTx, 18, ".", {}, "is not a frequency"},
      {kTx,
       18,
       "1 56",
       {},
       "holds the character \" \", which the cell does not take (it takes "
       ".0123456789)"},
      {kTx,
       18,
       "156,025",
       {},
       "holds the character \",\", which the cell does not take (it takes "
       ".0123456789)"},
      {kTx, 18, "156.02500", {}, "is longer than the 8 characters the cell takes"},
      {kTx, 17, "156.025", {}, "cannot be set: the cell does not apply to this row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh image for each case keeps earlier writes out of the comparison that a refusal left
    // everything untouched.
    MemoryImage image = BlankImage();
    const MemoryImage before = image;
    const CellStore store = Store(image, c.fieldCode, c.row, c.text);
    test::ExpectStore(store, before, image, c.written, c.shownOrReason,
                      [&] { return DisplayFreeFrequency(image, c.fieldCode, c.row); });
  }
  MemoryImage image = BlankImage();
  // The table compares only the reason, so the rule text that goes with a refusal is checked here.
  EXPECT_EQ(Store(image, kTx, 18, "300").refusal.rule,
            "a frequency from 100 to 199.9875 MHz in steps of 12.5 kHz");
}

// Every stored value shows in eight places; the values that are on screen in the usual
// layout show exactly, and a negative one keeps its sign.
TEST(FreeFrequencyTest, EveryStoredValueShowsExactly) {
  MemoryImage image = BlankImage();
  // The counter is an int, wider than the stored word, so it can pass 32767 and end the loop.
  for (int v = -32768; v <= 32767; ++v) {
    image.WriteByte(0x130, v & 0xFF);
    image.WriteByte(0x131, (v >> 8) & 0xFF);
    // The same word goes into both columns, so one pass covers transmit and receive.
    image.WriteByte(0x132, v & 0xFF);
    image.WriteByte(0x133, (v >> 8) & 0xFF);
    for (const int fieldCode : {kTx, kRx}) {
      const std::string text = DisplayFreeFrequency(image, fieldCode, 18);
      ASSERT_EQ(text.size(), 8u) << v;
      // In ten-thousandths of a MHz; 21.8 MHz is 218000.
      const long long exact = 125LL * v + (fieldCode == kRx ? 218000 : 0);
      const long long magnitude = exact < 0 ? -exact : exact;
      char expected[32];
      // A fourth decimal would need nine characters here. The last digit is cut, not rounded:
      // -8001 in the transmit word is -100.0125 MHz and shows as -100.012.
      if (exact < 0 && magnitude >= 1000000) {  // -100 MHz and below: three decimals
        std::snprintf(expected, sizeof expected, "-%lld.%03lld", magnitude / 10000,
                      magnitude % 10000 / 10);
      } else {
        std::snprintf(expected, sizeof expected, "%s%lld.%04lld", exact < 0 ? "-" : "",
                      magnitude / 10000, magnitude % 10000);
      }
      ASSERT_EQ(text, test::RightAlignedText(expected, 8)) << fieldCode << " " << v;
    }
  }
}

// Whatever the cell shows for a valid value, stored back, stores that value again.
TEST(FreeFrequencyTest, ShownValidFrequenciesStoreBackToTheSameValue) {
  struct Column {
    int fieldCode;
    int address;
    int first;
    int last;
  };
  // Both ranges stand for 100 to 199.9875 MHz. The receive limits are 1744 lower, since 21.8 MHz
  // is 1744 steps.
  for (const Column& c : {Column{kTx, 0x130, 8000, 15999}, Column{kRx, 0x132, 6256, 14255}}) {
    MemoryImage image = BlankImage();
    // Starts one step below the range and ends one above, so both limits are tested from either
    // side.
    for (int v = c.first - 1; v <= c.last + 1; ++v) {
      WriteWord(image, c.address, v);
      const std::string shown = DisplayFreeFrequency(image, c.fieldCode, 18);
      // Clearing the word first proves that the value read back came from the store; a refused
      // text leaves the 0 in place.
      WriteWord(image, c.address, 0);
      Store(image, c.fieldCode, 18, shown);
      const int stored = image.ReadByte(c.address) + 256 * image.ReadByte(c.address + 1);
      ASSERT_EQ(stored, v < c.first || v > c.last ? 0 : v) << shown;
    }
  }
}

}  // namespace
}  // namespace sw7240
