#include <gtest/gtest.h>

#include "base/text.h"
#include "radio/cell_entry.h"
#include "radio/codec.h"
#include "radio/scripted_cell_editor.h"

namespace sw7240 {
namespace {

using test::BlankImage;
using test::Entry;
using test::kBackspace;
using test::kEnter;
using test::kEsc;
using test::kSpace;
using test::With;

constexpr int kLeft = 10;
constexpr int kRight = 20;

// Runs one edit: keys[0] starts it, the rest are what the user types next.
std::string Edit(MemoryImage& image, int fieldCode, int row, std::vector<std::string> keys,
                 test::ScriptedCellEditor* seen = nullptr) {
  const std::string first = keys.front();
  keys.erase(keys.begin());
  test::ScriptedCellEditor editor(keys);
  std::string cell = DisplayCommonSetting(image, fieldCode, row);
  const std::string key = EditCommonSetting(image, editor, fieldCode, row, cell, first);
  EXPECT_EQ(editor.KeysLeft(), 0u);
  if (seen != nullptr) *seen = editor;
  return key;
}

TEST(CommonSettingsTest, BlankImageShowsEverySetting) {
  const MemoryImage image = BlankImage();
  const char* left[] = {"       OFF", "      0:00", " ENABLE   ", "         1", " ENABLE   ",
                        "         1", " ENABLE   ", "         1", "       200", " ON       ",
                        " OFF      ", "       OFF", "         1"};
  const char* right[] = {" ENABLE   ", " NORMAL   ", " ENABLE   ", " DUALWATCH", " OFF      ",
                         " ACCEPT   ", " OFF      ", "         0", " INHIBIT  ", " ENABLE   ",
                         "         0", "----------", "----------"};
  for (int row = 0; row < 13; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(DisplayCommonSetting(image, kLeft, row), left[row]);
    EXPECT_EQ(DisplayCommonSetting(image, kRight, row), right[row]);
  }
  EXPECT_EQ(DisplayCommonSetting(image, kLeft, 13), "----------");
  EXPECT_EQ(DisplayCommonSetting(image, kRight, -1), "----------");
}

struct EditCase {
  const char* name;
  int fieldCode;
  int row;
  std::vector<std::pair<int, int>> before;
  std::vector<std::string> keys;
  std::vector<std::pair<int, int>> after;  // bytes that change; every other byte stays
  const char* shown;
};

void RunCases(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryImage image = With(BlankImage(), c.before);
    const MemoryImage expected = With(image, c.after);
    Edit(image, c.fieldCode, c.row, c.keys);
    EXPECT_EQ(test::Differences(expected, image), "");
    EXPECT_EQ(DisplayCommonSetting(image, c.fieldCode, c.row), c.shown);
  }
}

TEST(CommonSettingsTest, TimeOutTimer) {
  const std::vector<std::pair<int, int>> on120 = {{0x1A0, 0xB0}, {0x1A1, 0x84}};
  RunCases({
      {"120 stores 1200 and on", kLeft, 0, {}, Entry("120"), on120, "       120"},
      {"Space switches off only", kLeft, 0, on120, {kSpace}, {{0x1A1, 0x04}}, "       OFF"},
      {"Space switches on again",
       kLeft,
       0,
       {{0x1A0, 0xB0}, {0x1A1, 0x04}},
       {kSpace},
       {{0x1A1, 0x84}},
       "       120"},
      {"Backspace toggles too", kLeft, 0, on120, {kBackspace}, {{0x1A1, 0x04}}, "       OFF"},
      {"Enter alone stores 0 and on",
       kLeft,
       0,
       on120,
       {kEnter},
       {{0x1A0, 0}, {0x1A1, 0x80}},
       "         0"},
      {"off switches off", kLeft, 0, on120, Entry("off"), {{0x1A1, 0x04}}, "       OFF"},
      {"999 is the largest",
       kLeft,
       0,
       {},
       Entry("999"),
       {{0x1A0, 0x06}, {0x1A1, 0xA7}},
       "       999"},
      {"a tenth is not shown", kLeft, 0, {{0x1A0, 0xB5}, {0x1A1, 0x84}}, {kEsc}, {}, "       120"},
      {"1a0 stores nothing", kLeft, 0, on120, Entry("1a0"), {}, "       120"},
      {"1 2 stores nothing", kLeft, 0, on120, Entry("1 2"), {}, "       120"},
      {"Esc stores nothing", kLeft, 0, on120, Entry("5", kEsc), {}, "       120"},
      {"x opens nothing", kLeft, 0, on120, {"x"}, {}, "       120"},
  });
}

TEST(CommonSettingsTest, TimeDifference) {
  const std::vector<std::pair<int, int>> at530 = {{0x1CE, 0x4A}, {0x1CF, 0x01}};
  RunCases({
      {"-5:30", kLeft, 1, {}, Entry("-5:30"), {{0x1CE, 0xB6}, {0x1CF, 0xFE}}, "     -5:30"},
      {"12:60 is 13:00",
       kLeft,
       1,
       {},
       Entry("12:60"),
       {{0x1CE, 0x0C}, {0x1CF, 0x03}},
       "     13:00"},
      {"5:3 is 5:30", kLeft, 1, {}, Entry("5:3"), {{0x1CE, 0x4A}, {0x1CF, 0x01}}, "      5:30"},
      {"5:75 is 6:15", kLeft, 1, {}, Entry("5:75"), {{0x1CE, 0x77}, {0x1CF, 0x01}}, "      6:15"},
      {"a point for the colon",
       kLeft,
       1,
       {},
       Entry("-0.30"),
       {{0x1CE, 0xE2}, {0x1CF, 0xFF}},
       "     -0:30"},
      {"-13 is the least",
       kLeft,
       1,
       {},
       Entry("-13"),
       {{0x1CE, 0xF4}, {0x1CF, 0xFC}},
       "    -13:00"},
      {"half minutes round to even", kLeft, 1, {}, Entry("0:015"), {{0x1CE, 2}}, "      0:02"},
      {"and down to even", kLeft, 1, {}, Entry("0:025"), {{0x1CE, 2}}, "      0:02"},
      {"empty stores 0:00",
       kLeft,
       1,
       {{0x1CE, 0x4A}, {0x1CF, 0x01}},
       {kEnter},
       {{0x1CE, 0}, {0x1CF, 0}},
       "      0:00"},
      {"13:30 refused", kLeft, 1, at530, Entry("13:30"), {}, "      5:30"},
      {"14 refused", kLeft, 1, at530, Entry("14"), {}, "      5:30"},
      {"12:99 refused", kLeft, 1, at530, Entry("12:99"), {}, "      5:30"},
      {"5-3 refused", kLeft, 1, at530, Entry("5-3"), {}, "      5:30"},
      {"--5 refused", kLeft, 1, at530, Entry("--5"), {}, "      5:30"},
      {"5:3:15 refused", kLeft, 1, at530, Entry("5:3:15"), {}, "      5:30"},
      {"- alone refused", kLeft, 1, at530, Entry("-"), {}, "      5:30"},
      {"Esc refused", kLeft, 1, at530, Entry("5", kEsc), {}, "      5:30"},
  });
}

TEST(CommonSettingsTest, OnOffSettings) {
  RunCases({
      {"HAILER disabled", kLeft, 2, {}, {kSpace}, {{0x1A2, 0x02}}, " DISABLE  "},
      {"INTERCOM typed", kLeft, 4, {}, Entry("disable"), {{0x1A2, 0x01}}, " DISABLE  "},
      {"AUTO FOG HORN back",
       kLeft,
       6,
       {{0x1A2, 0xFF}},
       {kBackspace},
       {{0x1A2, 0xFB}},
       " ENABLE   "},
      {"INT.SPEAKER off sets its bit", kLeft, 9, {}, {kSpace}, {{0x1CA, 0x04}}, " OFF      "},
      {"BEEP on", kLeft, 10, {{0x1CA, 0xF0}}, {kSpace}, {{0x1CA, 0xF8}}, " ON       "},
      {"SCAN SELECT", kRight, 0, {}, {kSpace}, {{0x1A2, 0x20}}, " DISABLE  "},
      {"SCAN MODE", kRight, 1, {}, {kSpace}, {{0x1CA, 0x01}}, " PRIORITY "},
      {"DUAL/TRI SELECT", kRight, 2, {}, {kSpace}, {{0x1A2, 0x40}}, " DISABLE  "},
      {"DUAL/TRI MODE", kRight, 3, {}, {kSpace}, {{0x1CA, 0x02}}, " TRI-WATCH"},
      {"DSC TX on DUPch", kRight, 5, {}, {kSpace}, {{0x1A2, 0x80}}, " INHIBIT  "},
      {"TX without ATIS accept sets its bit",
       kRight,
       8,
       {},
       {kSpace},
       {{0x1A2, 0x08}},
       " ACCEPT   "},
      {"PRV.OVER_WR", kRight, 9, {}, {kSpace}, {{0x1A2, 0x10}}, " DISABLE  "},
      {"Enter keeps", kRight, 9, {{0x1A2, 0x10}}, {kEnter}, {}, " DISABLE  "},
      {"Esc keeps", kRight, 9, {}, {kEsc}, {}, " ENABLE   "},
      {"an unknown word keeps", kRight, 9, {}, Entry("dis"), {}, " ENABLE   "},
  });
}

TEST(CommonSettingsTest, ValueLists) {
  RunCases({
      {"HAILER LEVEL 7 beside INTERCOM 3",
       kLeft,
       3,
       {{0x1C9, 0x02}},
       {"7"},
       {{0x1C9, 0x62}},
       "         7"},
      {"INTERCOM LEVEL 4 beside HAILER 7",
       kLeft,
       5,
       {{0x1C9, 0x62}},
       {"4"},
       {{0x1C9, 0x63}},
       "         4"},
      {"HAILER LEVEL steps back to 7", kLeft, 3, {}, {kBackspace}, {{0x1C9, 0x60}}, "         7"},
      {"a level not in the list keeps", kLeft, 3, {}, {"8"}, {}, "         1"},
      {"a stored level beyond the list starts at 1",
       kLeft,
       3,
       {{0x1C9, 0x75}},
       {kSpace},
       {{0x1C9, 0x15}},
       "         2"},
      {"A.FOG PATTERN 4", kLeft, 7, {}, {"4"}, {{0x1C7, 3}}, "         4"},
      {"A.FOG FREQ. 850", kLeft, 8, {}, Entry("850"), {{0x1CC, 13}}, "       850"},
      {"A.FOG FREQ. steps", kLeft, 8, {{0x1CC, 13}}, {kSpace}, {{0x1CC, 0}}, "       200"},
      {"A.FOG FREQ. off the list keeps", kLeft, 8, {{0x1CC, 2}}, Entry("275"), {}, "       300"},
      {"A.FOG FREQ. 14 shows empty", kLeft, 8, {{0x1CC, 14}}, {kEsc}, {}, "          "},
      {"LCD CONTRAST 3 beside the backlight",
       kLeft,
       12,
       {{0x1C8, 0x81}},
       {"3"},
       {{0x1C8, 0x89}},
       "         3"},
      {"LCD CONTRAST 3 stored shows empty", kLeft, 12, {{0x1C8, 0x0C}}, {kEsc}, {}, "          "},
  });
}

TEST(CommonSettingsTest, Backlight) {
  RunCases({
      {"2 on OFF", kLeft, 11, {{0x1C8, 0x08}}, {"2"}, {{0x1C8, 0x89}}, "         2"},
      {"off typed", kLeft, 11, {{0x1C8, 0x89}}, Entry("off"), {{0x1C8, 0x09}}, "       OFF"},
      {"Space steps from OFF to 1",
       kLeft,
       11,
       {{0x1C8, 0x0A}},
       {kSpace},
       {{0x1C8, 0x88}},
       "         1"},
      {"Backspace steps from 1 to OFF",
       kLeft,
       11,
       {{0x1C8, 0x88}},
       {kBackspace},
       {{0x1C8, 0x08}},
       "       OFF"},
      {"level 4 stored shows empty, Space starts at OFF",
       kLeft,
       11,
       {{0x1C8, 0x83}},
       {kSpace},
       {{0x1C8, 0x80}},
       "         1"},
      {"4 chooses nothing", kLeft, 11, {{0x1C8, 0x81}}, {"4"}, {}, "         2"},
      {"Enter chooses nothing", kLeft, 11, {{0x1C8, 0x81}}, {kEnter}, {}, "         2"},
  });
}

TEST(CommonSettingsTest, Identities) {
  const std::vector<std::pair<int, int>> dsc = {{0x000, 1},  {0x001, 23}, {0x002, 45},
                                                {0x003, 67}, {0x004, 89}, {0x005, 30}};
  RunCases({
      {"ten digits", kRight, 4, {}, Entry("0123456789"), dsc, "0123456789"},
      {"five digits store nothing", kRight, 4, {}, Entry("12345"), {}, " OFF      "},
      {"off stores zeros",
       kRight,
       4,
       dsc,
       Entry("off"),
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
       " OFF      "},
      {"Space switches on as zeros", kRight, 4, {}, {kSpace}, {{0x005, 0xFF}}, "0000000000"},
      {"Space switches off",
       kRight,
       4,
       dsc,
       {kSpace},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
       " OFF      "},
      {"a letter among the digits", kRight, 4, {}, Entry("01234x6789"), {}, " OFF      "},
      {"a blank among the digits", kRight, 4, {}, Entry("01234 6789"), {}, " OFF      "},
      {"ATIS ID",
       kRight,
       6,
       {},
       Entry("9999999999"),
       {{0x10, 99}, {0x11, 99}, {0x12, 99}, {0x13, 99}, {0x14, 99}, {0x15, 16}},
       "9999999999"},
      {"a wrong check byte shows OFF",
       kRight,
       6,
       {{0x10, 1}, {0x15, 253}},
       {kEsc},
       {},
       " OFF      "},
      {"bytes above 99 show their last two digits",
       kRight,
       6,
       {{0x10, 155}, {0x15, 100}},
       {kEsc},
       {},
       "5500000000"},
  });
}

TEST(CommonSettingsTest, Numbers) {
  RunCases({
      {"ATIS INTERVAL 999",
       kRight,
       7,
       {},
       Entry("999"),
       {{0x1A3, 0x06}, {0x1A4, 0x27}},
       "       999"},
      {"ATIS INTERVAL empty",
       kRight,
       7,
       {{0x1A3, 0x06}, {0x1A4, 0x27}},
       {kEnter},
       {{0x1A3, 0}, {0x1A4, 0}},
       "         0"},
      {"ATIS INTERVAL negative keeps its sign",
       kRight,
       7,
       {{0x1A3, 0xF1}, {0x1A4, 0xFF}},
       {kEsc},
       {},
       "        -1"},
      {"ATIS INTERVAL 1 2 refused",
       kRight,
       7,
       {},
       {"1", test::kRight, "2", kEnter},
       {},
       "         0"},
      {"SCRAMBLER CODE 127", kRight, 10, {}, Entry("127"), {{0x1CB, 127}}, "       127"},
      {"SCRAMBLER CODE 128 refused", kRight, 10, {}, Entry("128"), {}, "         0"},
      {"SCRAMBLER CODE shows any byte", kRight, 10, {{0x1CB, 255}}, {kEsc}, {}, "       255"},
  });
}

TEST(CommonSettingsTest, EntriesOpenRightAlignedWithTheirCharacters) {
  struct Case {
    int fieldCode;
    int row;
    int width;
    std::string allowed;
  };
  const Case cases[] = {
      {kLeft, 0, 3, PrintableCharacters()},   {kLeft, 1, 6, ":.0123456789-"},
      {kRight, 4, 10, PrintableCharacters()}, {kRight, 7, 3, "0123456789"},
      {kRight, 10, 3, "0123456789"},
  };
  for (const Case& c : cases) {
    MemoryImage image = BlankImage();
    test::ScriptedCellEditor seen;
    Edit(image, c.fieldCode, c.row, {"1", kEsc}, &seen);
    ASSERT_EQ(seen.lines().size(), 1u);
    EXPECT_EQ(seen.lines()[0].width, c.width);
    EXPECT_EQ(seen.lines()[0].columnOffset, 10 - c.width);
    EXPECT_EQ(seen.lines()[0].allowed, c.allowed);
    EXPECT_EQ(seen.lines()[0].initial, "");
  }
  // The short lists are chosen where their value stands in the cell.
  for (const auto& [row, offset] : {std::pair{8, 7}, std::pair{3, 9}, std::pair{11, 7}}) {
    MemoryImage image = BlankImage();
    test::ScriptedCellEditor seen;
    Edit(image, kLeft, row, {kSpace}, &seen);
    EXPECT_EQ(seen.chooserOffsets(), std::vector<int>{offset}) << row;
  }
}

TEST(CommonSettingsTest, RowsWithoutSettingsIgnoreKeys) {
  for (const int row : {11, 12}) {
    MemoryImage image = BlankImage();
    const MemoryImage before = image;
    test::ScriptedCellEditor seen;
    EXPECT_EQ(Edit(image, kRight, row, {kSpace}, &seen), kSpace);
    EXPECT_TRUE(seen.lines().empty());
    EXPECT_TRUE(seen.chooserOffsets().empty());
    EXPECT_EQ(test::Differences(before, image), "");
  }
}

// Whatever the image holds, every cell shows ten printable characters.
TEST(CommonSettingsTest, EveryStoredValueShowsInTenPrintableCharacters) {
  const int addresses[] = {0x000, 0x005, 0x010, 0x015, 0x1A0, 0x1A1, 0x1A2, 0x1A3, 0x1A4,
                           0x1C7, 0x1C8, 0x1C9, 0x1CA, 0x1CB, 0x1CC, 0x1CE, 0x1CF};
  MemoryImage image = BlankImage();
  for (int value = 0; value < 256; ++value) {
    for (const int a : addresses) image.WriteByte(a, value);
    for (int row = 0; row < 13; ++row) {
      for (const int fieldCode : {kLeft, kRight}) {
        const std::string text = DisplayCommonSetting(image, fieldCode, row);
        ASSERT_EQ(text.size(), 10u) << fieldCode << " " << row << " " << value;
        for (char c : text) ASSERT_TRUE(c >= 32 && c < 127) << text;
      }
    }
  }
}

// Every value an entry takes comes back as typed: decode(encode(v)) == v.
TEST(CommonSettingsTest, NumbersRoundTripOverTheirRange) {
  struct Range {
    int fieldCode;
    int row;
    int first;
    int last;
  };
  for (const Range& r :
       {Range{kLeft, 0, 0, 999}, Range{kRight, 7, 0, 999}, Range{kRight, 10, 0, 127}}) {
    MemoryImage image = BlankImage();
    for (int v = r.first; v <= r.last; ++v) {
      Edit(image, r.fieldCode, r.row, Entry(std::to_string(v)));
      ASSERT_EQ(Trimmed(DisplayCommonSetting(image, r.fieldCode, r.row)), std::to_string(v));
    }
  }
  // The time difference: every minute from -13:00 to 13:00, typed as shown.
  MemoryImage image = BlankImage();
  for (int m = -780; m <= 780; ++m) {
    const int magnitude = m < 0 ? -m : m;
    char text[16];
    std::snprintf(text, sizeof text, "%s%d:%02d", m < 0 ? "-" : "", magnitude / 60, magnitude % 60);
    Edit(image, kLeft, 1, Entry(text));
    ASSERT_EQ(ReadSigned16(image, 0x1CE), m) << text;
    ASSERT_EQ(Trimmed(DisplayCommonSetting(image, kLeft, 1)), text);
  }
}

TEST(CommonSettingsTest, EveryListValueRoundTrips) {
  struct List {
    int row;
    std::vector<std::string> values;
  };
  const List lists[] = {
      {3, {"1", "2", "3", "4", "5", "6", "7"}},
      {5, {"1", "2", "3", "4", "5", "6", "7"}},
      {7, {"1", "2", "3", "4"}},
      {12, {"1", "2", "3"}},
      {11, {"1", "2", "3"}},
  };
  for (const List& list : lists) {
    MemoryImage image = BlankImage();
    for (const std::string& v : list.values) {
      Edit(image, kLeft, list.row, {v});
      ASSERT_EQ(Trimmed(DisplayCommonSetting(image, kLeft, list.row)), v) << list.row;
    }
  }
  MemoryImage image = BlankImage();
  for (int hz = 200; hz <= 850; hz += 50) {
    Edit(image, kLeft, 8, Entry(std::to_string(hz)));
    ASSERT_EQ(image.ReadByte(0x1CC), (hz - 200) / 50);
  }
}

}  // namespace
}  // namespace sw7240
