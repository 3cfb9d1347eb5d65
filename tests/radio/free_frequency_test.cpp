#include <gtest/gtest.h>

#include "radio/cell_entry.h"
#include "radio/codec.h"
#include "radio/scripted_cell_editor.h"

namespace sw7240 {
namespace {

using test::BlankImage;
using test::kEnter;
using test::kEsc;
using test::With;

constexpr int kRx = 15;
constexpr int kTx = 16;

// Types `entry` (its first character starts the edit), then presses `last`.
std::string TypeInto(MemoryImage& image, int fieldCode, int row, const std::string& entry,
                     const std::string& last = kEnter) {
  std::vector<std::string> keys = test::Entry(entry, last);
  const std::string first = keys.front();
  keys.erase(keys.begin());
  test::ScriptedCellEditor editor(keys);
  std::string cell = DisplayFreeFrequency(image, fieldCode, row);
  const std::string key = EditFreeFrequency(image, editor, fieldCode, row, cell, first);
  EXPECT_EQ(editor.KeysLeft(), 0u);
  return key;
}

TEST(FreeFrequencyTest, BlankImageShowsTheBaseFrequencies) {
  const MemoryImage image = BlankImage();
  for (int row = 0; row < 24; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(DisplayFreeFrequency(image, kRx, row), row < 18 ? "--------" : " 21.8000");
    EXPECT_EQ(DisplayFreeFrequency(image, kTx, row), row < 18 ? "--------" : "  0.0000");
  }
  EXPECT_EQ(DisplayFreeFrequency(image, kTx, 24), "--------");
  EXPECT_EQ(DisplayFreeFrequency(image, kTx, -1), "--------");
  EXPECT_EQ(DisplayFreeFrequency(image, 1, 18), "--------");
}

TEST(FreeFrequencyTest, EntriesStoreExactBytesOrNothing) {
  struct Case {
    int fieldCode;
    int row;
    std::string entry;
    std::vector<std::pair<int, int>> stored;  // empty: the image stays as it was
    std::string shown;
  };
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
      // Out of range, off the raster, malformed.
      {kTx, 18, "200", {}, "  0.0000"},
      {kTx, 18, "99.9875", {}, "  0.0000"},
      {kRx, 18, "156.03", {}, " 21.8000"},
      {kTx, 18, "1560", {}, "  0.0000"},
      {kTx, 18, "1156.025", {}, "  0.0000"},  // refused, not read as 156.025
      {kTx, 18, "156..025", {}, "  0.0000"},
      {kTx, 18, "1.5.6", {}, "  0.0000"},
      {kTx, 18, ".", {}, "  0.0000"},
      {kTx, 18, "", {}, "  0.0000"},  // Enter as the first key: 0, out of range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    MemoryImage image = BlankImage();
    const MemoryImage expected = With(image, c.stored);
    if (c.entry.empty()) {
      test::ScriptedCellEditor editor;
      std::string cell;
      EXPECT_EQ(EditFreeFrequency(image, editor, c.fieldCode, c.row, cell, kEnter), kEnter);
    } else {
      EXPECT_EQ(TypeInto(image, c.fieldCode, c.row, c.entry), kEnter);
    }
    EXPECT_EQ(test::Differences(expected, image), "");
    EXPECT_EQ(DisplayFreeFrequency(image, c.fieldCode, c.row), c.shown);
  }
}

TEST(FreeFrequencyTest, EntryIsOpenedEmptyOverTheCellWithTheFrequencyCharacters) {
  MemoryImage image = With(BlankImage(), {{0x130, 0xC2}, {0x131, 0x30}});
  test::ScriptedCellEditor editor(test::Entry("56.8"));
  std::string cell = DisplayFreeFrequency(image, kTx, 18);
  EditFreeFrequency(image, editor, kTx, 18, cell, "1");
  ASSERT_EQ(editor.lines().size(), 1u);
  const auto& line = editor.lines()[0];
  EXPECT_EQ(line.width, 8);
  EXPECT_EQ(line.columnOffset, 0);
  EXPECT_EQ(line.allowed, ".0123456789");
  EXPECT_EQ(line.initial, "");
  EXPECT_EQ(DisplayFreeFrequency(image, kTx, 18), "156.8000");
}

TEST(FreeFrequencyTest, AbandonedOrUnusableEntriesStoreNothing) {
  const MemoryImage before = With(BlankImage(), {{0x132, 0xF2}, {0x133, 0x29}});
  struct Case {
    std::string first;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {"1", {"5", "6", kEsc}},                  // Esc after typing
      {kEsc, {}},                               // Esc at once
      {"x", {}},                                // not a frequency character
      {test::kUp, {}},                          // an extended key
      {"1", {test::kRight, "5", "6", kEnter}},  // "1 56": a blank between digits
  };
  for (const Case& c : cases) {
    MemoryImage image = before;
    test::ScriptedCellEditor editor(c.rest);
    std::string cell;
    EXPECT_EQ(EditFreeFrequency(image, editor, kRx, 18, cell, c.first),
              c.rest.empty() ? c.first : c.rest.back());
    EXPECT_EQ(test::Differences(before, image), "");
    EXPECT_EQ(editor.KeysLeft(), 0u);
  }
  // The rows without frequencies take no edit at all.
  MemoryImage image = before;
  test::ScriptedCellEditor editor;
  std::string cell;
  EXPECT_EQ(EditFreeFrequency(image, editor, kTx, 17, cell, "1"), "1");
  EXPECT_TRUE(editor.lines().empty());
}

// Every stored value shows in eight places; the values that are on screen in the usual
// layout show exactly, and a negative one keeps its sign.
TEST(FreeFrequencyTest, EveryStoredValueShowsExactly) {
  MemoryImage image = BlankImage();
  for (int v = -32768; v <= 32767; ++v) {
    image.WriteByte(0x130, v & 0xFF);
    image.WriteByte(0x131, (v >> 8) & 0xFF);
    image.WriteByte(0x132, v & 0xFF);
    image.WriteByte(0x133, (v >> 8) & 0xFF);
    for (const int fieldCode : {kTx, kRx}) {
      const std::string text = DisplayFreeFrequency(image, fieldCode, 18);
      ASSERT_EQ(text.size(), 8u) << v;
      // In ten-thousandths of a MHz; 21.8 MHz is 218000.
      const long long exact = 125LL * v + (fieldCode == kRx ? 218000 : 0);
      const long long magnitude = exact < 0 ? -exact : exact;
      char expected[32];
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

// Whatever the cell shows for a valid value, typed back, stores that value again.
TEST(FreeFrequencyTest, ShownValidFrequenciesTypeBackToTheSameValue) {
  struct Column {
    int fieldCode;
    int address;
    int first;
    int last;
  };
  for (const Column& c : {Column{kTx, 0x130, 8000, 15999}, Column{kRx, 0x132, 6256, 14255}}) {
    MemoryImage image = BlankImage();
    for (int v = c.first - 1; v <= c.last + 1; ++v) {
      WriteWord(image, c.address, v);
      const std::string shown = DisplayFreeFrequency(image, c.fieldCode, 18);
      WriteWord(image, c.address, 0);
      TypeInto(image, c.fieldCode, 18, shown.substr(shown.find_first_not_of(' ')));
      const int stored = image.ReadByte(c.address) + 256 * image.ReadByte(c.address + 1);
      ASSERT_EQ(stored, v < c.first || v > c.last ? 0 : v) << shown;
    }
  }
}

}  // namespace
}  // namespace sw7240
