// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of every kind of cell: the codec's cell editor on a screen with scripted keys,
// from the first key to the bytes stored and the text shown.
#include "ui/cell_editor.h"

#include <gtest/gtest.h>

#include "base/keys.h"
#include "base/text.h"
#include "radio/cell_entry.h"
#include "radio/cell_families.h"
#include "radio/channel_labels.h"
#include "radio/images.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

using test::BlankImage;
using test::With;

// The terminal script and EditCell's result are strings, so the key constants are wrapped once
// here and can stand in the same lists as typed characters.
const std::string kEnter(KeyEnter), kEsc(KeyEsc), kSpace(KeySpace), kBackspace(KeyBackspace),
    kUp(KeyUp), kRightKey(KeyRight);

// Typing a text, one key a character, then the key that ends the entry.
std::vector<std::string> Entry(const std::string& text, const std::string& last = kEnter) {
  // An empty text yields just the ending key, so Entry("") is the same as pressing Enter at once.
  // With Entry("120") the list is "1", "2", "0", Enter.
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  keys.push_back(last);
  return keys;
}

// The cell under edit stands at row 5, column 20 of the screen.
constexpr int kCellRow = 5;
// Row and column are well inside the screen, so a cursor left at its origin cannot pass for one
// put back on the cell.
constexpr int kCellColumn = 20;

// Shared base of the fixtures below: a harness with a blank image, and EditOn to run one edit. The
// derived fixtures fix the screen code and add helpers that read the result back from the image.
class CellKeys : public ::testing::Test {
 protected:
  CellKeys() { h.state.image = BlankImage(); }
  MemoryImage& image() { return h.state.image; }
  // The context holds a pointer to the fixture's own labels, so it must not outlive the test
  // object.
  CodecContext Screen(int code) const { return {code, &labels}; }
  // keys[0] starts the edit, the rest are what the user types next; every one is read.
  std::string EditOn(int screen, int fieldCode, int row, std::vector<std::string> keys) {
    // The first key goes to EditCell as an argument and not through the terminal, so it is copied
    // before the erase. The list must hold at least one key.
    const std::string first = keys.front();
    keys.erase(keys.begin());
    h.terminal.Script(keys);
    // The editor draws at the cursor, so the cursor has to stand on the cell before the call, and
    // the check below expects it back there afterwards.
    h.state.screen.MoveCursor(kCellRow, kCellColumn);
    const std::string key = EditCell(h.state, Screen(screen), fieldCode, row, first);
    // A key left over means that the edit ended earlier than the case expects, for instance
    // because the first key opened nothing. The image might still look right by chance, so this is
    // checked on each edit.
    EXPECT_EQ(h.terminal.KeysLeft(), 0u);
    EXPECT_EQ(h.state.screen.CursorRow(), kCellRow);
    EXPECT_EQ(h.state.screen.CursorColumn(), kCellColumn);
    return key;
  }
  // What the screen shows from the cell's first column on.
  std::string Drawn(int width) const {
    // The last column passed to Row is inclusive, hence the -1: a width of 10 reads columns 20 to
    // 29.
    return test::Row(h.state, kCellRow, kCellColumn, kCellColumn + width - 1);
  }

  const std::string labels = BuildChannelLabels();
  test::Harness h;
};

// --- common settings ------------------------------------------------------------------------

constexpr int kLeft = 10;
constexpr int kRight = 20;

// One row of a table: the bytes set on a blank image, the keys pressed, the bytes expected to
// differ from that start, and the text of the cell afterwards. The byte pairs are address and
// value.
struct EditCase {
  const char* name;
  int fieldCode;
  int row;
  std::vector<std::pair<int, int>> before;
  std::vector<std::string> keys;
  std::vector<std::pair<int, int>> after;  // bytes that change; every other byte stays
  const char* shown;
};

// Edits on screen 69. The field code picks the left or right half (10 or 20), the row picks the
// setting.
class CommonKeysTest : public CellKeys {
 protected:
  std::string Edit(int fieldCode, int row, std::vector<std::string> keys) {
    return EditOn(69, fieldCode, row, std::move(keys));
  }
  void RunCases(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
      SCOPED_TRACE(c.name);
      // Each case starts from a fresh blank image, so the order of the table does not matter. The
      // expected image is built from the start image before the edit runs; built later, it would
      // take over whatever the edit had written.
      image() = With(BlankImage(), c.before);
      const MemoryImage expected = With(image(), c.after);
      Edit(c.fieldCode, c.row, c.keys);
      // The whole image is compared, not just the listed bytes, so an edit that spills into a
      // neighbouring setting fails even though its own cell shows the right text.
      EXPECT_EQ(test::Differences(expected, image()), "");
      EXPECT_EQ(DisplayCommonSetting(image(), c.fieldCode, c.row), c.shown);
    }
  }
};

// The timer is stored in tenths, low byte first, with the on switch as the top bit of the high
// byte. 999 becomes 9990 = 0x2706, and with the switch 0x06, 0xA7. Switching off clears that bit
// alone, which is why a second toggle brings the old time back.
TEST_F(CommonKeysTest, TimeOutTimer) {
  // 120 is 1200 tenths = 0x04B0: low byte 0xB0, high byte 0x04 plus the on bit 0x80.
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

// The difference is a signed 16-bit count of minutes, low byte first: -5:30 is -330 = 0xFEB6. The
// limit of 13 hours, 780 minutes, applies to the sum and not to the hours typed, so 12:60 passes
// and 12:99, which makes 819, is refused. Digits after the colon count as hundredths, so "3" means
// 30 and "015" means 1.5 minutes. The sign must survive a zero hour, as in -0.30.
TEST_F(CommonKeysTest, TimeDifference) {
  // 5:30 is 330 minutes = 0x014A. The refused entries start from this value and not from zero, so
  // that a wrongly stored 0 would be noticed.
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

// Each of these settings is one bit of 0x1A2 or 0x1CA, and its meaning differs by setting: a set
// bit shows DISABLE for HAILER, OFF for INT.SPEAKER but ON for BEEP. The cases that start from
// 0xFF and 0xF0 show that the neighbouring bits are kept. A typed word has to be complete, so
// "dis" changes nothing.
TEST_F(CommonKeysTest, OnOffSettings) {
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

// Lists store a position counted from 0, often packed beside another setting. Byte 0x1C9 holds
// HAILER LEVEL in its high nibble and INTERCOM LEVEL in its low one, so level 7 beside 0x02 gives
// 0x62. LCD CONTRAST takes bits 2 and 3 of 0x1C8: level 3 is position 2, adding 0x08. A.FOG FREQ.
// runs from 200 in steps of 50, so 850 is position 13, and stepping on from there wraps to 200.
TEST_F(CommonKeysTest, ValueLists) {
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

// Bit 7 of 0x1C8 is the on switch and the two lowest bits hold the level less 1; the contrast bits
// between them must stay, so 2 on 0x08 gives 0x89. Typing "off" clears just the switch and leaves
// the level bits. Stepping from OFF to 1 does reset them: 0x0A becomes 0x88.
TEST_F(CommonKeysTest, Backlight) {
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

// An identity is five bytes of two decimal digits each plus a sixth check byte that brings the sum
// to 255 modulo 256. Five 99s add up to 495, which is 239 modulo 256, so their check byte is 16.
// The check byte alone tells on from off: six zeros show OFF, while five zeros with 0xFF are the
// valid identity 0000000000.
TEST_F(CommonKeysTest, Identities) {
  // The digits 0123456789 in pairs, as plain values and not as BCD: 1 + 23 + 45 + 67 + 89 = 225,
  // so the check byte is 30.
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

// ATIS INTERVAL is kept in tenths like the timer, but as a signed word without a switch bit: 999
// is 0x2706, and a stored -15 shows as -1 because the tenth is cut off. SCRAMBLER CODE limits what
// may be typed to 127, but displaying a byte already stored has no such limit.
TEST_F(CommonKeysTest, Numbers) {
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
      {"ATIS INTERVAL 1 2 refused", kRight, 7, {}, {"1", kRightKey, "2", kEnter}, {}, "         0"},
      {"SCRAMBLER CODE 127", kRight, 10, {}, Entry("127"), {{0x1CB, 127}}, "       127"},
      {"SCRAMBLER CODE 128 refused", kRight, 10, {}, Entry("128"), {}, "         0"},
      {"SCRAMBLER CODE shows any byte", kRight, 10, {{0x1CB, 255}}, {kEsc}, {}, "       255"},
  });
}

// Entries open right-aligned in the cell, the short lists where their value stands.
TEST_F(CommonKeysTest, EntriesAndChoosersOpenWhereTheValueStands) {
  struct Case {
    int fieldCode;
    int row;
    std::vector<std::string> keys;
    std::string drawn;  // the cell's ten columns afterwards
  };
  // The offset follows from the width of the entry: three places in a cell of ten open at offset
  // 7, six places at offset 4. The Space cases show the value of the blank image, since the
  // chooser draws where it starts and not the option it steps to.
  const Case cases[] = {
      {kLeft, 0, {"1", kEsc}, "       1  "},   // T.O.T.: 3 wide
      {kLeft, 1, {"1", kEsc}, "    1     "},   // U TIME DIFFER: 6 wide
      {kRight, 4, {"1", kEsc}, "1         "},  // DSC ID: the whole cell
      {kRight, 7, {"1", kEsc}, "       1  "},  // ATIS INTERVAL
      {kLeft, 8, {kSpace}, "       200"},      // A.FOG FREQ.: its three places
      {kLeft, 3, {kSpace}, "         1"},      // HAILER LEVEL: the last place
      {kLeft, 11, {kSpace}, "       OFF"},     // LCD BACKLIGHT
  };
  for (const Case& c : cases) {
    image() = BlankImage();
    // Drawn reads what is left on the screen, so text of the previous case has to be wiped first.
    h.state.screen.Clear();
    Edit(c.fieldCode, c.row, c.keys);
    EXPECT_EQ(Drawn(10), c.drawn) << c.fieldCode << " " << c.row;
  }
  // A character an entry does not take opens nothing.
  h.state.screen.Clear();
  // Had the entry opened, it would have waited for more keys or left its text in the cell; the
  // blank columns show that it did neither.
  Edit(kRight, 7, {"x"});
  EXPECT_EQ(Drawn(10), std::string(10, ' '));
}

// These rows of the right half have no setting behind them. The key comes back as it was given,
// the image is untouched and nothing is drawn.
TEST_F(CommonKeysTest, RowsWithoutSettingsIgnoreKeys) {
  for (const int row : {11, 12}) {
    h.state.screen.Clear();
    const MemoryImage before = image();
    EXPECT_EQ(Edit(kRight, row, {kSpace}), kSpace);
    EXPECT_EQ(test::Differences(before, image()), "");
    EXPECT_EQ(Drawn(10), std::string(10, ' '));
  }
}

// --- memory channels ------------------------------------------------------------------------

// Field codes: CHANNEL, LOCK-OUT, LOW PWR, DUP of the left half; 5 more on the right.
constexpr int kChannel = 0;
// These are offsets within one half of the screen. Add kRightHalf to address the same column on
// the right, as in kRightHalf + kDuplex, which is 9.
constexpr int kLockOut = 2;
constexpr int kLowPower = 3;
constexpr int kDuplex = 4;
constexpr int kRightHalf = 5;
// Right-half rows of the special slots.
constexpr int kCall = 11;
constexpr int kCh16 = 12;
constexpr int kDscm = 13;
constexpr int kDscs = 14;

// A memory channel is a record of three bytes at 0x150 + 3 * channel: a channel code, low byte
// first, then a flag byte. The high nibble of the flags is the type: 0x80 INT, 0x40 USA, 0x20 WX,
// 0 none. In the low nibble 0x04 is lock-out, 0x02 low power, and a set 0x01 turns duplex off;
// 0x09 together is INHIBIT.
class MemoryChannelKeysTest : public CellKeys {
 protected:
  std::string Show(int fieldCode, int row) {
    // Codes 0 and 5 are the channel columns of the two halves, eight places wide; the others are
    // flags of one character.
    const int width = fieldCode % 5 == 0 ? 8 : 1;
    return DisplayMemoryChannelCell(image(), labels, fieldCode, row, width);
  }
  std::string Edit(int fieldCode, int row, std::vector<std::string> keys) {
    return EditOn(61, fieldCode, row, std::move(keys));
  }
  // Formats the three bytes of a record in the order they are stored, so code 32 with INT and no
  // flags reads "20 00 80".
  std::string Record(int address) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", image().ReadByte(address),
                  image().ReadByte(address + 1), image().ReadByte(address + 2));
    return text;
  }
  // The four bytes of a protected slot add up to 255.
  void ExpectCheckByte(int address) {
    // The sum is taken modulo 256. A record of 20 00 40 adds up to 96, so its fourth byte has to
    // be 159.
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += image().ReadByte(address + i);
    EXPECT_EQ(sum % 256, 255) << "record at " << address;
  }
};

TEST_F(MemoryChannelKeysTest, SpaceStepsThroughTheOptionsKeepingTheFlags) {
  image() = With(image(), {{0x159, 0x20}, {0x15B, 0x87}});  // memory channel 3: INT 16, flags
  ASSERT_EQ(Show(kChannel, 3), "INT  16 ");
  // Plain channels are coded as twice their number, so 16 is 0x20, and WX channels from 0. The low
  // nibble 7 rides along from INT to USA to WX. INHIBIT then replaces it with 9, and leaving
  // INHIBIT removes the 8, so the round ends at 0x81 and not at 0x87.
  const struct {
    const char* shown;
    const char* record;
  } steps[] = {
      {"USA  16 ", "20 00 47"},
      {"WX    1 ", "00 00 27"},
      {"INHIBIT ", "20 00 09"},
      {"INT  16 ", "20 00 81"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(Edit(kChannel, 3, {kSpace}), kSpace);
    EXPECT_EQ(Show(kChannel, 3), step.shown);
    EXPECT_EQ(Record(0x159), step.record);
  }
  // The list is circular, so a step back from its first option lands on the last. The screen is
  // cleared so that the text checked below comes from this edit.
  h.state.screen.Clear();
  EXPECT_EQ(Edit(kChannel, 3, {kBackspace}), kBackspace);
  EXPECT_EQ(Show(kChannel, 3), "INHIBIT ");
  EXPECT_EQ(Drawn(8), "INT  16 ") << "the chooser shows the channel it starts from";
}

TEST_F(MemoryChannelKeysTest, AWxChannelHidesPowerAndDuplexUntilAPlanComesBack) {
  image() = With(image(), {{0x150, 32}, {0x152, 0x82}});  // INT 16, low power, DUP bit clear
  ASSERT_EQ(Show(kLowPower, 0), "P");
  ASSERT_EQ(Show(kDuplex, 0), "D");
  // WX 3 is stored as code 2 and keeps the low nibble, giving 0x22. The power and duplex cells
  // show "-" because of the type alone; their bits are still there, which is why INT 16 brings
  // back P and D without further edits.
  Edit(kChannel, 0, Entry("WX 3"));
  EXPECT_EQ(Record(0x150), "02 00 22");
  EXPECT_EQ(Show(kChannel, 0), "WX    3 ");
  EXPECT_EQ(Show(kLowPower, 0), "-");
  EXPECT_EQ(Show(kDuplex, 0), "-");
  Edit(kChannel, 0, Entry("INT 16"));
  EXPECT_EQ(Record(0x150), "20 00 82");
  EXPECT_EQ(Show(kLowPower, 0), "P");
  EXPECT_EQ(Show(kDuplex, 0), "D");
}

// A typed entry either replaces the channel and type completely or leaves the record as it was.
// Where it is accepted, lock-out, low power and the duplex bit carry over, except that INHIBIT
// overwrites the low nibble.
TEST_F(MemoryChannelKeysTest, TypedEntries) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> before;  // memory channel 5, record 0x15F
    std::vector<std::string> keys;
    const char* record;  // afterwards
    const char* shown;
  };
  // USA 16 with the lock-out bit, so that the first case shows a flag carried over along with the
  // plan.
  const std::vector<std::pair<int, int>> usa16 = {{0x15F, 32}, {0x161, 0x44}};
  const std::vector<std::pair<int, int>> int16 = {{0x15F, 32}, {0x161, 0x80}};
  // A suffix A adds 1 to the doubled number, so 16A is 33 = 0x21 and 70A is 141 = 0x8D. Free
  // channels follow on from 234 = 0xEA for F1 up to 257 for P9, which needs the second byte of the
  // code: 01 01. A first digit keeps the plan in front of it, while a first letter starts an empty
  // entry, so "F1" on INT 16 ends without a plan.
  const Case cases[] = {
      {"a digit keeps the plan", usa16, {"7", "0", kEnter}, "8C 00 44", "USA  70 "},
      {"a label alone", {}, Entry("16A"), "21 00 00", "     16A"},
      {"a plan and a label", {}, Entry("usa 70a"), "8D 00 40", "USA  70A"},
      {"a number on a plan", int16, Entry("88"), "B0 00 80", "INT  88 "},
      {"a free channel", int16, Entry("F1"), "EA 00 00", "     F1 "},
      {"the last free channel", {}, Entry("int p9"), "01 01 80", "INT  P9 "},
      {"WX 10", {}, Entry("wx10"), "09 00 20", "WX   10 "},
      {"INHIBIT", int16, Entry("inhibit"), "20 00 09", "INHIBIT "},
      {"a digit on INHIBIT starts empty",
       {{0x15F, 32}, {0x161, 0x09}},
       Entry("70"),
       "8C 00 01",
       "     70 "},
      {"WX 11 keeps", int16, Entry("WX 11"), "20 00 80", "INT  16 "},
      {"WX3X keeps", int16, Entry("WX3X"), "20 00 80", "INT  16 "},
      {"WX 0 keeps", int16, Entry("WX 0"), "20 00 80", "INT  16 "},
      {"INT 117 keeps", int16, Entry("INT 117"), "20 00 80", "INT  16 "},
      {"INT 1116 keeps, not cut to 116", int16, Entry("INT 1116"), "20 00 80", "INT  16 "},
      {"a word without a channel keeps", int16, Entry("XYZ"), "20 00 80", "INT  16 "},
      {"Esc keeps", int16, {"7", "0", kEsc}, "20 00 80", "INT  16 "},
      {"a key that starts nothing keeps", int16, {"!"}, "20 00 80", "INT  16 "},
      {"an extended key keeps", int16, {kUp}, "20 00 80", "INT  16 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image() = With(BlankImage(), c.before);
    Edit(kChannel, 5, c.keys);
    // The record is compared as well as the text, since flags that the channel cell does not show
    // could change unnoticed.
    EXPECT_EQ(Record(0x15F), c.record);
    EXPECT_EQ(Show(kChannel, 5), c.shown);
  }
}

TEST_F(MemoryChannelKeysTest, TheEntryOpensPrefilledWithThePlan) {
  image() = With(image(), {{0x15F, 32}, {0x161, 0x44}});
  h.state.screen.Clear();
  Edit(kChannel, 5, {"7", "0", kEnter});
  EXPECT_EQ(Drawn(9), "USA 70   ") << "the entry starts with the plan, the cursor after it";
  Edit(kChannel, 5, {"f", "{", kEnter});  // then any printable character is typed
  // The screen is not cleared between these edits, so the blanks after the two characters also
  // show that the entry wipes the longer text of the one before.
  EXPECT_EQ(Drawn(9), "f{       ") << "a letter starts an empty entry";
  Edit(kChannel, 5, Entry("INT 16"));
  EXPECT_EQ(Drawn(9), "INT 16   ");
}

TEST_F(MemoryChannelKeysTest, ProtectedSlotsKeepTheirCheckByteAndRefuseInhibitAndWx) {
  // CH16 steps through channel 16 in the three plans.
  image() = With(image(), {{0x12C, 32}, {0x12E, 0x80}});
  // The start is INT 16, and four steps go once round the three options and one further, ending on
  // USA 16. The check byte is missing at first and must be right after the first edit.
  for (const char* shown : {"USA  16 ", "     16 ", "INT  16 ", "USA  16 "}) {
    Edit(kRightHalf + kChannel, kCh16, {kSpace});
    EXPECT_EQ(Show(kRightHalf + kChannel, kCh16), shown);
    ExpectCheckByte(0x12C);
  }
  // A refused channel gives back an empty string where an accepted one gives Enter, and the record
  // still holds the USA 16 of the last step above.
  for (const char* refused : {"INHIBIT", "WX 1"}) {
    EXPECT_EQ(Edit(kRightHalf + kChannel, kCh16, Entry(refused)), "");
    EXPECT_EQ(Record(0x12C), "20 00 40");
    ExpectCheckByte(0x12C);
  }
  // DSCM offers channel 70.
  Edit(kRightHalf + kChannel, kDscm, {kSpace});
  // A blank DSCM record matches none of the offered options, so the first step goes to the first
  // one, INT 70. Its code is 140 = 0x8C.
  EXPECT_EQ(Show(kRightHalf + kChannel, kDscm), "INT  70 ");
  EXPECT_EQ(Record(0x006), "8C 00 80");
  ExpectCheckByte(0x006);
  // A step back from the first option wraps to the last, which is channel 70 without a plan.
  Edit(kRightHalf + kChannel, kDscm, {kBackspace});
  EXPECT_EQ(Show(kRightHalf + kChannel, kDscm), "     70 ");
  ExpectCheckByte(0x006);
  // Flag cells of DSCS, CH16 and DSCM keep their check bytes too.
  Edit(kRightHalf + kDuplex, kDscs, {kSpace});
  EXPECT_EQ(Record(0x00A), "00 00 01");
  ExpectCheckByte(0x00A);
  // The flag bit changes the sum by 2, so the check byte has to be computed again on this edit
  // too, not just on a change of channel.
  Edit(kRightHalf + kLowPower, kCh16, {"p"});
  EXPECT_EQ(Record(0x12C), "20 00 42");
  ExpectCheckByte(0x12C);
  // A wrong check byte from a file is set right by any edit of its slot, even Esc.
  image().WriteByte(0x009, 0x12);
  // Address 0x009 is the fourth byte of the record at 0x006. Writing the check byte is thus not
  // tied to a changed value: leaving the cell with Esc does it as well.
  Edit(kRightHalf + kChannel, kDscm, {kEsc});
  ExpectCheckByte(0x006);
  // The slots without a check byte leave the bytes after them alone.
  Edit(kRightHalf + kChannel, kCall, {kSpace});
  // 0x19B is where a check byte would lie if this record at 0x198 had one. Writing there would
  // damage whatever follows.
  EXPECT_EQ(image().ReadByte(0x19B), 0);
  // Unlike the protected slots, CALL accepts INHIBIT, so the edit returns the Enter that ended it.
  EXPECT_EQ(Edit(kRightHalf + kChannel, kCall, Entry("INHIBIT")), kEnter);
  EXPECT_EQ(Record(0x198), "20 00 09");
}

TEST_F(MemoryChannelKeysTest, FlagCellsAndTheirApplicability) {
  // Space sets bit 0x04. The unrelated letter and the Enter that follow must leave the record as
  // it is, so the same bytes are expected three times.
  Edit(kLockOut, 0, {kSpace});
  EXPECT_EQ(Record(0x150), "00 00 04");
  EXPECT_EQ(Show(kLockOut, 0), "L");
  Edit(kLockOut, 0, {"x"});
  EXPECT_EQ(Record(0x150), "00 00 04");
  Edit(kDuplex, 0, {kEnter});
  EXPECT_EQ(Record(0x150), "00 00 04");
  // The left half takes 16 rows, so row 7 on the right is channel 16 + 7 = 23. The capital letter
  // works here and the small one on CH16 above.
  Edit(kRightHalf + kLowPower, 7, {"P"});  // memory channel 23
  EXPECT_EQ(Record(0x150 + 3 * 23), "00 00 02");
  // LOCK-OUT of the special slots and every cell of the empty rows take no edit.
  for (const auto& [fieldCode, row] :
       {std::pair{kRightHalf + kLockOut, kCall}, std::pair{kRightHalf + kLockOut, kDscs},
        std::pair{kRightHalf + kChannel, 9}, std::pair{kRightHalf + kDuplex, 15}}) {
    // The image is copied before each edit, because it still holds the flags set earlier in this
    // test.
    const MemoryImage before = image();
    h.state.screen.Clear();
    EXPECT_EQ(Edit(fieldCode, row, {kSpace}), kSpace);
    EXPECT_EQ(test::Differences(before, image()), "");
    EXPECT_EQ(Drawn(8), std::string(8, ' ')) << "nothing opens";
  }
  // Duplex: the plain numbered channels 0-116 only.
  struct Case {
    int code;
    int flags;
    const char* dup;
  };
  // Code 232 is channel 116, the last that can be duplex; 233 has the suffix A and 234 is the
  // first free channel. Type nibbles 2 and 3 rule duplex out even for channel 1. INHIBIT has type
  // nibble 0, so its cell still applies and shows a blank because bit 0 is set.
  for (const Case& c : {Case{232, 0x80, "D"}, Case{233, 0x80, "-"}, Case{234, 0x00, "-"},
                        Case{0, 0x80, "D"}, Case{-1, 0x80, "-"}, Case{300, 0x40, "-"},
                        Case{2, 0x30, "-"}, Case{2, 0x20, "-"}, Case{2, 0x09, " "}}) {
    image() = BlankImage();
    WriteWord(image(), 0x150, c.code);
    image().WriteByte(0x152, c.flags);
    EXPECT_EQ(Show(kDuplex, 0), c.dup) << c.code << " " << c.flags;
  }
}

TEST_F(MemoryChannelKeysTest, StrayStoredCodes) {
  struct Case {
    int code;
    int flags;
    const char* shown;
    const char* afterEnter;
  };
  // The channel cell edits the text it shows, so Enter alone can rewrite a stray record: an
  // unknown type nibble is dropped and codes out of range on a plan become channel 16. WX codes
  // are the exception and stay. Code 1000 would be number 1001, shown as "001"; reading that text
  // back would store WX 1.
  const Case cases[] = {
      {300, 0x80, "INT  16 ", "20 00 80"},  // out of range: Enter stores channel 16
      {-5, 0x40, "USA  16 ", "20 00 40"},
      {2, 0x10, "      1 ", "02 00 00"},     // another type nibble: the label alone
      {50, 0x20, "WX   51 ", "32 00 20"},    // WX beyond the ten channels stays
      {1000, 0x20, "WX  001 ", "E8 03 20"},  // shown cut: must not become WX 1
      {-1, 0x20, "WX    0 ", "FF FF 20"},
      {9, 0x20, "WX   10 ", "09 00 20"},
      {32767, 0x2F, "INHIBIT ", "20 00 09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    image() = BlankImage();
    // The code is written as a 16-bit word, low byte first, so -1 becomes FF FF and 1000 becomes
    // E8 03.
    WriteWord(image(), 0x150, c.code);
    image().WriteByte(0x152, c.flags);
    EXPECT_EQ(Show(kChannel, 0), c.shown);
    Edit(kChannel, 0, {kEnter});
    EXPECT_EQ(Record(0x150), c.afterEnter);
  }
  // Space from an entry that starts no option of the list goes to the first one.
  image() = BlankImage();
  // A blank record is channel 0 without a plan, which is not in the list.
  Edit(kChannel, 0, {kSpace});
  EXPECT_EQ(Show(kChannel, 0), "INT  16 ");
  image() = With(BlankImage(), {{0x12E, 0x20}});  // WX from a file on CH16
  // WX is not among the three options of CH16, so a stored WX channel also leads to the first
  // option.
  Edit(kRightHalf + kChannel, kCh16, {kSpace});
  EXPECT_EQ(Show(kRightHalf + kChannel, kCh16), "INT  16 ");
}

// --- free channel frequencies ---------------------------------------------------------------

constexpr int kRx = 15;
// The two columns of a row are two words side by side: row 18 has its transmit word at 0x130 and
// its receive word at 0x132, and each further row lies four bytes on.
constexpr int kTx = 16;

// Edits on screen 67. A first key that belongs to a frequency opens the entry, and nothing is
// stored until the entry ends with Enter and the value is accepted.
class FrequencyKeysTest : public CellKeys {
 protected:
  std::string Edit(int fieldCode, int row, std::vector<std::string> keys) {
    return EditOn(67, fieldCode, row, std::move(keys));
  }
  // Types `entry` (its first character starts the edit), then presses `last`.
  std::string TypeInto(int fieldCode, int row, const std::string& entry,
                       const std::string& last = kEnter) {
    return Edit(fieldCode, row, Entry(entry, last));
  }
};

TEST_F(FrequencyKeysTest, TypedEntriesStoreTheirBytesOrNothing) {
  struct Case {
    int fieldCode;
    int row;
    std::string entry;
    std::vector<std::pair<int, int>> stored;  // empty: the image stays as it was
    std::string shown;
  };
  // Frequencies are stored as counts of 12.5 kHz, the receive word with an offset of 21.8 MHz.
  // 156.025 transmit is 12482 = 0x30C2, and 100 receive is (100 - 21.8) / 0.0125 = 6256. 156.03 is
  // not a whole number of steps and is refused. The offset is also why a blank receive word shows
  // 21.8000 and a blank transmit word 0.0000.
  const Case cases[] = {
      // The value rules are the codec's (tests/radio); typing reaches them.
      {kTx, 18, "156.025", {{0x130, 0xC2}, {0x131, 0x30}}, "156.0250"},
      {kRx, 23, "100", {{0x146, 6256 & 0xFF}, {0x147, 6256 >> 8}}, "100.0000"},
      {kTx, 18, "200", {}, "  0.0000"},
      {kRx, 18, "156.03", {}, " 21.8000"},
      {kTx, 18, "", {}, "  0.0000"},  // Enter as the first key: 0, out of range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    image() = BlankImage();
    // For a refused entry the list of stored bytes is empty, so the expected image is the blank
    // one and the same comparison serves both outcomes.
    const MemoryImage expected = With(image(), c.stored);
    if (c.entry.empty()) {
      EXPECT_EQ(Edit(c.fieldCode, c.row, {kEnter}), kEnter);
    } else {
      EXPECT_EQ(TypeInto(c.fieldCode, c.row, c.entry), kEnter);
    }
    EXPECT_EQ(test::Differences(expected, image()), "");
    EXPECT_EQ(DisplayFreeFrequency(image(), c.fieldCode, c.row), c.shown);
  }
}

TEST_F(FrequencyKeysTest, EntryIsOpenedEmptyOverTheCellWithTheFrequencyCharacters) {
  image() = With(BlankImage(), {{0x130, 0xC2}, {0x131, 0x30}});
  std::vector<std::string> keys = {"1", "x", "5", "6", "-", ".", "8"};  // x and - are not taken
  keys.push_back(kEnter);
  Edit(kTx, 18, keys);
  // The cell held 156.0250 and none of it is left, so this entry is not prefilled the way a
  // channel entry is. The screen keeps the text as typed; the form with four decimals comes from
  // the codec, checked next.
  EXPECT_EQ(Drawn(9), "156.8    ");
  EXPECT_EQ(DisplayFreeFrequency(image(), kTx, 18), "156.8000");
}

TEST_F(FrequencyKeysTest, AbandonedOrUnusableEntriesStoreNothing) {
  // Receive frequency of row 18: 0x29F2 = 10738 steps, which is 156.0250 MHz. With a value in
  // place, an abandoned edit that stored zeros would show up.
  const MemoryImage before = With(BlankImage(), {{0x132, 0xF2}, {0x133, 0x29}});
  struct Case {
    std::string first;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {"1", {"5", "6", kEsc}},               // Esc after typing
      {kEsc, {}},                            // Esc at once
      {"x", {}},                             // not a frequency character
      {kUp, {}},                             // an extended key
      {"1", {kRightKey, "5", "6", kEnter}},  // "1 56": a blank between digits
  };
  for (const Case& c : cases) {
    image() = before;
    std::vector<std::string> keys = c.rest;
    keys.insert(keys.begin(), c.first);
    // The edit gives back the key that ended it: the first key if nothing was opened, else the
    // last one typed. That holds for the refused "1 56" too, which returns Enter although nothing
    // was stored.
    EXPECT_EQ(Edit(kRx, 18, keys), c.rest.empty() ? c.first : c.rest.back());
    EXPECT_EQ(test::Differences(before, image()), "");
  }
  // The rows without frequencies take no edit at all.
  image() = before;
  h.state.screen.Clear();
  EXPECT_EQ(Edit(kTx, 17, {"1"}), "1");
  EXPECT_EQ(Drawn(8), std::string(8, ' '));
}

// --- flag cells -------------------------------------------------------------------------------

class FlagKeysTest : public CellKeys {};

// Both plans share one byte per channel: the INT cells of screen 63 use the low nibble and the USA
// cells of screen 64 the same bits four places higher. Space, Backspace and the cell's letter in
// either case change the bit; Enter, Esc, other letters and extended keys do not. Field 4 is
// inverted: a clear bit shows "D".
TEST_F(FlagKeysTest, FlagCellKeys) {
  struct Case {
    int screen, field, row;
    int before;
    std::string cell, key;
    int after;
  };
  // The extended key needs its length given, since the literal starts with a zero character and
  // would otherwise make an empty string.
  const Case cases[] = {
      {64, 2, 0, 0x00, " ", " ", 0x40},  // USA lock-out of channel 1: bit 6
      {63, 2, 0, 0x40, " ", " ", 0x44},  // the INT cell of it: bit 2, the USA bit stays
      {63, 1, 0, 0x00, " ", "i", 0x08},
      {64, 1, 0, 0x00, " ", "I", 0x80},
      {63, 1, 0, 0x00, " ", "x", 0x00},
      {63, 1, 0, 0x08, "I", "\x1B", 0x08},
      {63, 1, 0, 0x08, "I", std::string("\0H", 2), 0x08},
      {63, 4, 0, 0x00, "D", "\r", 0x00},
      {63, 4, 0, 0x00, "D", " ", 0x01},
      {63, 4, 0, 0x01, " ", "\x08", 0x00},
      {63, 4, 0, 0x01, " ", "d", 0x00},
      {63, 4, 0, 0x00, "D", " ", 0x01},
  };
  for (const Case& c : cases) {
    image() = test::With(test::BlankImage(), {{0x22, c.before}});
    // The text is checked before the key is pressed, so a failure in reading the cell is not
    // mistaken for one in editing it.
    ASSERT_EQ(CellText(image(), Screen(c.screen), c.field, c.row), c.cell);
    EditOn(c.screen, c.field, c.row, {c.key});
    EXPECT_EQ(image().ReadByte(0x22), c.after) << c.screen << " " << c.field << " key " << c.key;
  }
}

// Every one-character key and the usual extended keys, on every flag cell of a row: at most
// the cell's own bit changes, and a not-applicable cell changes nothing.
TEST_F(FlagKeysTest, AnyKeyTouchesOnlyTheCellsBit) {
  std::vector<std::string> keys;
  // Counting starts at 1 because a zero character is the prefix of the two-character extended
  // keys, which are added below.
  for (int k = 1; k < 256; ++k) keys.emplace_back(1, static_cast<char>(k));
  for (int scan : {59, 71, 72, 75, 77, 80, 82, 83})
    keys.push_back(std::string(1, '\0') + static_cast<char>(scan));
  const MemoryImage blank = test::BlankImage();
  for (int screen = 62; screen <= 68; ++screen) {
    // Columns 0 and 5 are left out; the rest are the flag columns of the left and right halves.
    for (int field : {1, 2, 3, 4, 6, 7, 8, 9}) {
      for (int row : {1, 58}) {
        // The codec's own field table supplies the address and bit, so this test proves that the
        // editor stays within them, while the fixed values in the table above prove that they are
        // the right ones.
        const ResolvedField r = ResolveField(Screen(screen), field, row);
        for (const std::string& key : keys) {
          image() = blank;
          EditOn(screen, field, row, {key});  // a flag cell reads no key beyond the first
          // No change is accepted for each key and cell, as many keys do nothing and some cells do
          // not apply. That a key does work is covered by the table test above.
          if (image().Raw() == blank.Raw()) continue;
          // Starting from a blank image, the one permitted change is the cell's bit going to 1.
          // The bit number is the sum of the bit and the nibble offset, since two plans share a
          // byte.
          MemoryImage expected = blank;
          expected.WriteBit(r.bit + r.nibbleOffset, r.address, 1);
          // The last character of the key is printed as a number because many of these keys are
          // control characters. The assertion ends the test at the first mismatch, which keeps
          // thousands of combinations from flooding the output.
          ASSERT_EQ(image().Raw(), expected.Raw())
              << screen << " " << field << " " << row << " key " << int{key.back()};
        }
      }
    }
  }
}

}  // namespace
}  // namespace sw7240
