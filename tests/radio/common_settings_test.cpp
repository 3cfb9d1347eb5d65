// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/text.h"
#include "radio/cell_entry.h"
#include "radio/cell_families.h"
#include "radio/images.h"

namespace sw7240 {
namespace {

using test::BlankImage;
using test::With;

// Checks the cells of screen 69, whose two columns are told apart by field code and whose settings
// by row. Texts go in through the general store call and come back through the display call, with
// the written bytes compared in between. Tables fix single values, refusals and the description of
// each input; later tests switch cells, fill the settings' bytes with arbitrary values and run
// whole ranges through a store and a display. Several settings share a byte, so many cases also
// check that a neighbour's bits survive.
constexpr int kLeft = 10;
constexpr int kRight = 20;

// These cells need no channel labels, hence the null pointer. The image is changed in place when
// the text is accepted.
CellStore Store(MemoryImage& image, int fieldCode, int row, const std::string& text) {
  return StoreCellText(image, CodecContext{69, nullptr}, fieldCode, row, text);
}

TEST(CommonSettingsTest, BlankImageShowsEverySetting) {
  const MemoryImage image = BlankImage();
  // A blank byte does not always read as zero: lists count from their first entry, so 0 shows 1 or
  // 200, and the speaker bit means off when set, so 0 shows ON.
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
  // Rows outside 0 to 12 give the same ten dashes as the two right-hand rows without a setting.
  EXPECT_EQ(DisplayCommonSetting(image, kLeft, 13), "----------");
  EXPECT_EQ(DisplayCommonSetting(image, kRight, -1), "----------");
}

// Per setting: the texts it takes with the bytes they write, the texts it refuses with the
// reason; a refused text writes nothing.
TEST(CommonSettingsTest, TextsStoreTheirBytesOrAreRefused) {
  struct Case {
    const char* name;
    int fieldCode;
    int row;
    // Address and value pairs put into the blank image before the text is stored.
    std::vector<std::pair<int, int>> before;
    std::string text;
    std::vector<ByteWrite> written;  // empty: refused with `reason`
    // After a store this is the cell's new text, after a refusal the reason.
    std::string shownOrReason;
  };
  // The time is kept in tenths: 120 is 1200 = 0x04B0, low byte first. The top bit of the second
  // byte is the on switch, which turns 0x04 into 0x84.
  const std::vector<std::pair<int, int>> on120 = {{0x1A0, 0xB0}, {0x1A1, 0x84}};
  // The first five bytes hold the ten digits in pairs as plain numbers, so 0123456789 becomes 1,
  // 23, 45, 67, 89.
  const std::vector<std::pair<int, int>> dsc = {{0x000, 1},  {0x001, 23}, {0x002, 45},
                                                {0x003, 67}, {0x004, 89}, {0x005, 30}};
  const char* kNotChoice = "is not one of the choices";
  // Times are stored as signed minutes, and what follows the colon is read as a decimal part: 5:3
  // is 5:30, and 0:015 is 1.5 minutes, which rounds to 2. Minutes above 59 carry, so 12:60 is 780
  // and just fits, while 12:99 is 819 and is refused. Levels are stored one lower than shown.
  // HAILER LEVEL has the high nibble of its byte, so 7 over 0x02 gives 0x62 and leaves INTERCOM
  // LEVEL alone.
  const Case cases[] = {
      // T.O.T.
      {"120", kLeft, 0, {}, "120", {{0x1A0, 0xB0}, {0x1A1, 0x84}}, "       120"},
      {"an empty entry is 0", kLeft, 0, on120, "", {{0x1A0, 0}, {0x1A1, 0x80}}, "         0"},
      {"off keeps the time", kLeft, 0, on120, "off", {{0x1A1, 0x04}}, "       OFF"},
      {"999", kLeft, 0, {}, "999", {{0x1A0, 0x06}, {0x1A1, 0xA7}}, "       999"},
      {"1a0", kLeft, 0, on120, "1a0", {}, "is not a number"},
      {"1000", kLeft, 0, on120, "1000", {}, "is longer than the 3 characters the cell takes"},
      // U TIME DIFFER
      {"-5:30", kLeft, 1, {}, "-5:30", {{0x1CE, 0xB6}, {0x1CF, 0xFE}}, "     -5:30"},
      {"12:60 is 13:00", kLeft, 1, {}, "12:60", {{0x1CE, 0x0C}, {0x1CF, 0x03}}, "     13:00"},
      {"5:3 is 5:30", kLeft, 1, {}, "5:3", {{0x1CE, 0x4A}, {0x1CF, 0x01}}, "      5:30"},
      {"a point for the colon",
       kLeft,
       1,
       {},
       "-0.30",
       {{0x1CE, 0xE2}, {0x1CF, 0xFF}},
       "     -0:30"},
      {"half minutes to even", kLeft, 1, {}, "0:015", {{0x1CE, 2}, {0x1CF, 0}}, "      0:02"},
      {"13:30", kLeft, 1, {}, "13:30", {}, "is out of range"},
      {"14", kLeft, 1, {}, "14", {}, "is out of range"},
      {"12:99", kLeft, 1, {}, "12:99", {}, "is out of range"},
      {"5-3", kLeft, 1, {}, "5-3", {}, "is not hours and minutes"},
      {"5:3:15", kLeft, 1, {}, "5:3:15", {}, "is not hours and minutes"},
      {"5h",
       kLeft,
       1,
       {},
       "5h",
       {},
       "holds the character \"h\", which the cell does not take (it "
       "takes :.0123456789-)"},
      // On and off.
      {"HAILER", kLeft, 2, {}, "disable", {{0x1A2, 0x02}}, " DISABLE  "},
      {"INT.SPEAKER off sets its bit", kLeft, 9, {}, "OFF", {{0x1CA, 0x04}}, " OFF      "},
      {"TX without ATIS accept", kRight, 8, {}, " accept ", {{0x1A2, 0x08}}, " ACCEPT   "},
      {"DUAL/TRI MODE", kRight, 3, {}, "tri-watch", {{0x1CA, 0x02}}, " TRI-WATCH"},
      {"a word of no choice", kRight, 9, {}, "dis", {}, kNotChoice},
      // Short lists.
      {"HAILER LEVEL beside INTERCOM",
       kLeft,
       3,
       {{0x1C9, 0x02}},
       "7",
       {{0x1C9, 0x62}},
       "         7"},
      {"INTERCOM LEVEL", kLeft, 5, {{0x1C9, 0x62}}, "4", {{0x1C9, 0x63}}, "         4"},
      {"HAILER LEVEL 8", kLeft, 3, {}, "8", {}, kNotChoice},
      {"A.FOG PATTERN", kLeft, 7, {}, "4", {{0x1C7, 3}}, "         4"},
      {"A.FOG FREQ.", kLeft, 8, {}, "850", {{0x1CC, 13}}, "       850"},
      {"A.FOG FREQ. off the list", kLeft, 8, {}, "275", {}, kNotChoice},
      {"LCD CONTRAST", kLeft, 12, {{0x1C8, 0x81}}, "3", {{0x1C8, 0x89}}, "         3"},
      // LCD BACKLIGHT.
      {"a level switches on", kLeft, 11, {{0x1C8, 0x08}}, "2", {{0x1C8, 0x89}}, "         2"},
      {"off keeps the level", kLeft, 11, {{0x1C8, 0x89}}, "Off", {{0x1C8, 0x09}}, "       OFF"},
      {"level 4", kLeft, 11, {}, "4", {}, kNotChoice},
      {"no level", kLeft, 11, {}, "", {}, kNotChoice},
      // Identities.
      {"ten digits",
       kRight,
       4,
       {},
       "0123456789",
       {{0, 1}, {1, 23}, {2, 45}, {3, 67}, {4, 89}, {5, 30}},
       "0123456789"},
      {"off writes zeros",
       kRight,
       4,
       dsc,
       "OFF",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
       " OFF      "},
      {"ATIS ID",
       kRight,
       6,
       {},
       "9999999999",
       {{0x10, 99}, {0x11, 99}, {0x12, 99}, {0x13, 99}, {0x14, 99}, {0x15, 16}},
       "9999999999"},
      {"five digits", kRight, 4, {}, "12345", {}, "is not ten digits"},
      {"a letter among them", kRight, 4, {}, "01234x6789", {}, "is not ten digits"},
      {"a blank among them", kRight, 4, {}, "01234 6789", {}, "is not ten digits"},
      {"eleven digits",
       kRight,
       4,
       {},
       "01234567890",
       {},
       "is longer than the 10 characters the cell takes"},
      // Numbers.
      {"ATIS INTERVAL 999", kRight, 7, {}, "999", {{0x1A3, 0x06}, {0x1A4, 0x27}}, "       999"},
      {"ATIS INTERVAL empty", kRight, 7, {{0x1A3, 6}}, "", {{0x1A3, 0}, {0x1A4, 0}}, "         0"},
      {"SCRAMBLER CODE 127", kRight, 10, {}, "127", {{0x1CB, 127}}, "       127"},
      {"SCRAMBLER CODE 128", kRight, 10, {}, "128", {}, "is out of range"},
      {"SCRAMBLER CODE -1",
       kRight,
       10,
       {},
       "-1",
       {},
       "holds the character \"-\", which the cell "
       "does not take (it takes 0123456789)"},
      {"no setting", kRight, 11, {}, "1", {}, "cannot be set: the cell does not apply to this row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting bytes show what a store must preserve. With 0x08 in the byte, backlight level 2
    // sets the on bit and the level bits, 0x80 + 0x01, and keeps the contrast: 0x89. Switching off
    // then clears the on bit alone, leaving 0x09.
    MemoryImage image = With(BlankImage(), c.before);
    // Taken before the store, so that changes outside the listed bytes, or after a refusal, can be
    // told.
    const MemoryImage before = image;
    const CellStore store = Store(image, c.fieldCode, c.row, c.text);
    test::ExpectStore(store, before, image, c.written, c.shownOrReason,
                      [&] { return DisplayCommonSetting(image, c.fieldCode, c.row); });
  }
}

TEST(CommonSettingsTest, EachSettingSaysWhatItTakes) {
  struct Case {
    int fieldCode;
    int row;
    CellInputKind kind;
    // Where the entry or choice starts within the ten-character cell. Column and width add up to
    // ten for the numeric settings, which keeps them right-aligned.
    int column;
    int width;  // of the entry, or of one choice
    std::string characters;
    std::string rule;
  };
  // A switched entry takes the printable characters because OFF is typed into it too. Letters
  // therefore pass the character check there, and 1a0 is refused as not a number, whereas a plain
  // entry refuses the character itself.
  const Case cases[] = {
      {kLeft, 0, CellInputKind::kSwitchedEntry, 7, 3, PrintableCharacters(),
       "OFF or a number from 0 to 999"},
      {kLeft, 1, CellInputKind::kEntry, 4, 6, ":.0123456789-",
       "hours and minutes from -13:00 to 13:00, such as -5:30"},
      {kLeft, 2, CellInputKind::kChoice, 0, 10, "", "one of ENABLE, DISABLE"},
      {kLeft, 3, CellInputKind::kChoice, 9, 1, "", "one of 1, 2, 3, 4, 5, 6, 7"},
      {kLeft, 8, CellInputKind::kChoice, 7, 3, "",
       "one of 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 750, 800, 850"},
      {kLeft, 11, CellInputKind::kQuickChoice, 7, 3, "", "one of OFF, 1, 2, 3"},
      {kRight, 4, CellInputKind::kSwitchedEntry, 0, 10, PrintableCharacters(), "ten digits or OFF"},
      {kRight, 7, CellInputKind::kEntry, 7, 3, "0123456789", "a number from 0 to 999"},
      {kRight, 10, CellInputKind::kEntry, 7, 3, "0123456789", "a number from 0 to 127"},
      {kRight, 12, CellInputKind::kNone, 0, 0, "", ""},
  };
  const MemoryImage image = BlankImage();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fieldCode << " row " << c.row);
    const CellInput input = DescribeCellInput(image, CodecContext{69, nullptr}, c.fieldCode, c.row);
    EXPECT_EQ(input.kind, c.kind);
    EXPECT_EQ(input.column, c.column);
    // Choosers give their width in a different member from typed entries, so the expected width is
    // compared with the one that fits the kind.
    const bool choice = c.kind == CellInputKind::kChoice || c.kind == CellInputKind::kQuickChoice;
    EXPECT_EQ(choice ? input.choiceWidth : input.entryWidth, c.width);
    EXPECT_EQ(input.entryCharacters, c.characters);
    EXPECT_EQ(input.rule, c.rule);
  }
  // The choosers open on the value shown, or on the first choice when it shows none.
  const MemoryImage stray = With(BlankImage(), {{0x1C9, 0x75}, {0x1C8, 0x83}});
  // The high nibble of 0x75 is 7, which would be level 8 and is not on the list, so the first
  // choice is taken.
  EXPECT_EQ(DescribeCellInput(stray, CodecContext{69, nullptr}, kLeft, 3).current, "1");
  // The low nibble of the same byte is 5, a valid level 6.
  EXPECT_EQ(DescribeCellInput(stray, CodecContext{69, nullptr}, kLeft, 5).current, "6");
  // 0x83 is switched on with level bits 3, which would be level 4; with no such choice the chooser
  // falls back to OFF, the first one.
  EXPECT_EQ(DescribeCellInput(stray, CodecContext{69, nullptr}, kLeft, 11).current, "OFF");
  // Storing the identity's text without an entry stores what it shows.
  EXPECT_EQ(DescribeCellInput(image, CodecContext{69, nullptr}, kRight, 6).withoutEntry,
            " OFF      ");
}

TEST(CommonSettingsTest, SwitchingTheTimerAndTheIdentities) {
  const CodecContext common{69, nullptr};
  // 1205 tenths is 0x04B5, a value no typed whole number gives, so a toggle that rewrote the time
  // from its text would be caught.
  MemoryImage image = With(BlankImage(), {{0x1A0, 0xB5}, {0x1A1, 0x84}});  // 1205 and on
  // Switching off writes one byte: 0x84 loses its top bit and becomes 0x04, and the time bytes
  // keep their value.
  EXPECT_EQ(ToggleCell(image, common, kLeft, 0).writes, (std::vector<ByteWrite>{{0x1A1, 0x04}}));
  EXPECT_EQ(DisplayCommonSetting(image, kLeft, 0), "       OFF");
  ToggleCell(image, common, kLeft, 0);
  EXPECT_EQ(image.ReadByte(0x1A0), 0xB5) << "the time stays, tenths and all";
  // The tenths are cut for display, so 1205 shows as 120.
  EXPECT_EQ(DisplayCommonSetting(image, kLeft, 0), "       120");
  ToggleCell(image, common, kRight, 4);
  // The identity was off with zero digits, so switching it on shows ten zeros and not OFF.
  EXPECT_EQ(DisplayCommonSetting(image, kRight, 4), "0000000000");
  ToggleCell(image, common, kRight, 4);
  // All six bytes must return to zero, including the sixth, which holds none of the digits.
  EXPECT_EQ(image.ReadBytes(0, 6), Bytes(6, '\0'));
  EXPECT_FALSE(ToggleCell(image, common, kLeft, 2).stored) << "HAILER has choices instead";
}

// Whatever the image holds, every cell shows ten printable characters.
TEST(CommonSettingsTest, EveryStoredValueShowsInTenPrintableCharacters) {
  const int addresses[] = {0x000, 0x005, 0x010, 0x015, 0x1A0, 0x1A1, 0x1A2, 0x1A3, 0x1A4,
                           0x1C7, 0x1C8, 0x1C9, 0x1CA, 0x1CB, 0x1CC, 0x1CE, 0x1CF};
  MemoryImage image = BlankImage();
  for (int value = 0; value < 256; ++value) {
    // All the listed bytes get the same value at once, so two-byte settings see words such as
    // 0x7F7F and 0x8080, far outside what an entry could store.
    for (const int a : addresses) image.WriteByte(a, value);
    for (int row = 0; row < 13; ++row) {
      for (const int fieldCode : {kLeft, kRight}) {
        const std::string text = DisplayCommonSetting(image, fieldCode, row);
        // A wider or narrower text would break the ten-character column, so even a time difference
        // far out of range has to fit.
        ASSERT_EQ(text.size(), 10u) << fieldCode << " " << row << " " << value;
        for (char c : text) ASSERT_TRUE(c >= 32 && c < 127) << text;
      }
    }
  }
}

// Every value a setting takes comes back as stored: decode(encode(v)) == v.
TEST(CommonSettingsTest, NumbersRoundTripOverTheirRange) {
  struct Range {
    int fieldCode;
    int row;
    int first;
    int last;
  };
  for (const Range& r :
       {Range{kLeft, 0, 0, 999}, Range{kRight, 7, 0, 999}, Range{kRight, 10, 0, 127}}) {
    // The image is kept through the whole range, so each store overwrites the previous number and
    // bits left over from it would show up as a wrong text.
    MemoryImage image = BlankImage();
    for (int v = r.first; v <= r.last; ++v) {
      ASSERT_TRUE(Store(image, r.fieldCode, r.row, std::to_string(v)).stored);
      ASSERT_EQ(Trimmed(DisplayCommonSetting(image, r.fieldCode, r.row)), std::to_string(v));
    }
  }
  // The time difference: every minute from -13:00 to 13:00, as shown.
  MemoryImage image = BlankImage();
  for (int m = -780; m <= 780; ++m) {
    // The sign is printed apart from the hours because -30 / 60 is 0 in integer division: -30
    // minutes has to become -0:30, not 0:30.
    const int magnitude = m < 0 ? -m : m;
    char text[16];
    std::snprintf(text, sizeof text, "%s%d:%02d", m < 0 ? "-" : "", magnitude / 60, magnitude % 60);
    Store(image, kLeft, 1, text);
    // The stored minutes are checked as well as the text, since an error made the same way in
    // storing and showing would cancel out.
    ASSERT_EQ(ReadSigned16(image, 0x1CE), m) << text;
    ASSERT_EQ(Trimmed(DisplayCommonSetting(image, kLeft, 1)), text);
  }
}

TEST(CommonSettingsTest, EveryListValueRoundTrips) {
  struct List {
    int row;
    std::vector<std::string> values;
  };
  // OFF comes last in its row because a blank image already shows it; after level 3 the store has
  // to clear the on bit to pass.
  const List lists[] = {
      {3, {"1", "2", "3", "4", "5", "6", "7"}},
      {5, {"1", "2", "3", "4", "5", "6", "7"}},
      {7, {"1", "2", "3", "4"}},
      {12, {"1", "2", "3"}},
      {11, {"1", "2", "3", "OFF"}},
  };
  for (const List& list : lists) {
    MemoryImage image = BlankImage();
    for (const std::string& v : list.values) {
      Store(image, kLeft, list.row, v);
      ASSERT_EQ(Trimmed(DisplayCommonSetting(image, kLeft, list.row)), v) << list.row;
    }
  }
  MemoryImage image = BlankImage();
  for (int hz = 200; hz <= 850; hz += 50) {
    Store(image, kLeft, 8, std::to_string(hz));
    // The byte is the place in the list, in steps of 50 from 200: 850 is stored as 13.
    ASSERT_EQ(image.ReadByte(0x1CC), (hz - 200) / 50);
  }
}

}  // namespace
}  // namespace sw7240
