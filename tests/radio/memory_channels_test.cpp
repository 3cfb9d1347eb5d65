#include <gtest/gtest.h>

#include "base/text.h"
#include "radio/cell_entry.h"
#include "radio/channel_labels.h"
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

// Field codes: CHANNEL, LOCK-OUT, LOW PWR, DUP of the left half; 5 more on the right.
constexpr int kChannel = 0;
constexpr int kLockOut = 2;
constexpr int kLowPower = 3;
constexpr int kDuplex = 4;
constexpr int kRight = 5;
// Right-half rows of the special slots.
constexpr int kCall = 11;
constexpr int kCh16 = 12;
constexpr int kDscm = 13;
constexpr int kDscs = 14;

class MemoryChannelsTest : public ::testing::Test {
 protected:
  std::string Show(int fieldCode, int row) const {
    const int width = fieldCode % 5 == 0 ? 8 : 1;
    return DisplayMemoryChannelCell(image_, labels_, fieldCode, row, width);
  }
  // keys[0] starts the edit, the rest are what the user types next.
  std::string Edit(int fieldCode, int row, std::vector<std::string> keys) {
    const std::string first = keys.front();
    keys.erase(keys.begin());
    test::ScriptedCellEditor editor(keys);
    std::string cell = Show(fieldCode, row);
    const std::string key =
        EditMemoryChannelCell(image_, labels_, editor, fieldCode, row, cell, first);
    EXPECT_EQ(editor.KeysLeft(), 0u);
    lastEditor_ = editor;
    return key;
  }
  std::string Record(int address) const {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", image_.ReadByte(address),
                  image_.ReadByte(address + 1), image_.ReadByte(address + 2));
    return text;
  }
  // The four bytes of a protected slot add up to 255.
  void ExpectCheckByte(int address) const {
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += image_.ReadByte(address + i);
    EXPECT_EQ(sum % 256, 255) << "record at " << address;
  }

  const std::string labels_ = BuildChannelLabels();
  MemoryImage image_ = BlankImage();
  test::ScriptedCellEditor lastEditor_;
};

TEST_F(MemoryChannelsTest, BlankImageShowsChannelZeroEverywhere) {
  for (int row = 0; row < 16; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Show(kChannel, row), "      0 ");
    EXPECT_EQ(Show(kLockOut, row), " ");
    EXPECT_EQ(Show(kLowPower, row), " ");
    EXPECT_EQ(Show(kDuplex, row), "D");
    const bool noSlot = (row >= 8 && row <= 10) || row == 15;
    const bool special = row >= kCall && row <= kDscs;
    EXPECT_EQ(Show(kRight + kChannel, row), noSlot ? "--------" : "      0 ");
    EXPECT_EQ(Show(kRight + kLockOut, row), noSlot || special ? "-" : " ");
    EXPECT_EQ(Show(kRight + kLowPower, row), noSlot ? "-" : " ");
    EXPECT_EQ(Show(kRight + kDuplex, row), noSlot ? "-" : "D");
  }
  EXPECT_EQ(Show(1, 0), "-");  // no CH INH column here
  EXPECT_EQ(Show(kChannel, 16), "--------");
}

TEST_F(MemoryChannelsTest, SpaceStepsThroughTheOptionsKeepingTheFlags) {
  image_ = With(image_, {{0x159, 0x20}, {0x15B, 0x87}});  // memory channel 3: INT 16, flags
  ASSERT_EQ(Show(kChannel, 3), "INT  16 ");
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
  EXPECT_EQ(Edit(kChannel, 3, {kBackspace}), kBackspace);
  EXPECT_EQ(Show(kChannel, 3), "INHIBIT ");
  EXPECT_EQ(lastEditor_.shown(), std::vector<std::string>{"INT  16 "});
}

TEST_F(MemoryChannelsTest, AWxChannelHidesPowerAndDuplexUntilAPlanComesBack) {
  image_ = With(image_, {{0x150, 32}, {0x152, 0x82}});  // INT 16, low power, DUP bit clear
  ASSERT_EQ(Show(kLowPower, 0), "P");
  ASSERT_EQ(Show(kDuplex, 0), "D");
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

TEST_F(MemoryChannelsTest, TypedEntries) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> before;  // memory channel 5, record 0x15F
    std::vector<std::string> keys;
    const char* record;  // afterwards
    const char* shown;
  };
  const std::vector<std::pair<int, int>> usa16 = {{0x15F, 32}, {0x161, 0x44}};
  const std::vector<std::pair<int, int>> int16 = {{0x15F, 32}, {0x161, 0x80}};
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
      {"an extended key keeps", int16, {test::kUp}, "20 00 80", "INT  16 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_ = With(BlankImage(), c.before);
    Edit(kChannel, 5, c.keys);
    EXPECT_EQ(Record(0x15F), c.record);
    EXPECT_EQ(Show(kChannel, 5), c.shown);
  }
}

TEST_F(MemoryChannelsTest, TheEntryOpensPrefilledWithThePlan) {
  image_ = With(image_, {{0x15F, 32}, {0x161, 0x44}});
  Edit(kChannel, 5, {"7", "0", kEnter});
  ASSERT_EQ(lastEditor_.lines().size(), 1u);
  EXPECT_EQ(lastEditor_.lines()[0].width, 8);
  EXPECT_EQ(lastEditor_.lines()[0].columnOffset, 0);
  EXPECT_EQ(lastEditor_.lines()[0].initial, "USA     ");
  EXPECT_EQ(lastEditor_.lines()[0].cursor, 5);
  EXPECT_EQ(lastEditor_.lines()[0].allowed, PrintableCharacters());
  Edit(kChannel, 5, Entry("INT 16"));
  EXPECT_EQ(lastEditor_.lines()[0].initial, "");
  EXPECT_EQ(lastEditor_.lines()[0].cursor, 1);
}

TEST_F(MemoryChannelsTest, ProtectedSlotsKeepTheirCheckByteAndRefuseInhibitAndWx) {
  // CH16 steps through channel 16 in the three plans.
  image_ = With(image_, {{0x12C, 32}, {0x12E, 0x80}});
  for (const char* shown : {"USA  16 ", "     16 ", "INT  16 ", "USA  16 "}) {
    Edit(kRight + kChannel, kCh16, {kSpace});
    EXPECT_EQ(Show(kRight + kChannel, kCh16), shown);
    ExpectCheckByte(0x12C);
  }
  for (const char* refused : {"INHIBIT", "WX 1"}) {
    EXPECT_EQ(Edit(kRight + kChannel, kCh16, Entry(refused)), "");
    EXPECT_EQ(Record(0x12C), "20 00 40");
    ExpectCheckByte(0x12C);
  }
  // DSCM offers channel 70.
  Edit(kRight + kChannel, kDscm, {kSpace});
  EXPECT_EQ(Show(kRight + kChannel, kDscm), "INT  70 ");
  EXPECT_EQ(Record(0x006), "8C 00 80");
  ExpectCheckByte(0x006);
  Edit(kRight + kChannel, kDscm, {kBackspace});
  EXPECT_EQ(Show(kRight + kChannel, kDscm), "     70 ");
  ExpectCheckByte(0x006);
  // Flag cells of DSCS, CH16 and DSCM keep their check bytes too.
  Edit(kRight + kDuplex, kDscs, {kSpace});
  EXPECT_EQ(Record(0x00A), "00 00 01");
  ExpectCheckByte(0x00A);
  Edit(kRight + kLowPower, kCh16, {"p"});
  EXPECT_EQ(Record(0x12C), "20 00 42");
  ExpectCheckByte(0x12C);
  // A wrong check byte from a file is set right by any edit of its slot, even Esc.
  image_.WriteByte(0x009, 0x12);
  Edit(kRight + kChannel, kDscm, {kEsc});
  ExpectCheckByte(0x006);
  // The slots without a check byte leave the bytes after them alone.
  Edit(kRight + kChannel, kCall, {kSpace});
  EXPECT_EQ(image_.ReadByte(0x19B), 0);
  EXPECT_EQ(Edit(kRight + kChannel, kCall, Entry("INHIBIT")), kEnter);
  EXPECT_EQ(Record(0x198), "20 00 09");
}

TEST_F(MemoryChannelsTest, FlagCellsAndTheirApplicability) {
  Edit(kLockOut, 0, {kSpace});
  EXPECT_EQ(Record(0x150), "00 00 04");
  EXPECT_EQ(Show(kLockOut, 0), "L");
  Edit(kLockOut, 0, {"x"});
  EXPECT_EQ(Record(0x150), "00 00 04");
  Edit(kDuplex, 0, {kEnter});
  EXPECT_EQ(Record(0x150), "00 00 04");
  Edit(kRight + kLowPower, 7, {"P"});  // memory channel 23
  EXPECT_EQ(Record(0x150 + 3 * 23), "00 00 02");
  // LOCK-OUT of the special slots and every cell of the empty rows take no edit.
  for (const auto& [fieldCode, row] :
       {std::pair{kRight + kLockOut, kCall}, std::pair{kRight + kLockOut, kDscs},
        std::pair{kRight + kChannel, 9}, std::pair{kRight + kDuplex, 15}}) {
    const MemoryImage before = image_;
    EXPECT_EQ(Edit(fieldCode, row, {kSpace}), kSpace);
    EXPECT_EQ(test::Differences(before, image_), "");
    EXPECT_TRUE(lastEditor_.chooserOffsets().empty());
  }
  // Duplex: the plain numbered channels 0-116 only.
  struct Case {
    int code;
    int flags;
    const char* dup;
  };
  for (const Case& c : {Case{232, 0x80, "D"}, Case{233, 0x80, "-"}, Case{234, 0x00, "-"},
                        Case{0, 0x80, "D"}, Case{-1, 0x80, "-"}, Case{300, 0x40, "-"},
                        Case{2, 0x30, "-"}, Case{2, 0x20, "-"}, Case{2, 0x09, " "}}) {
    image_ = BlankImage();
    WriteWord(image_, 0x150, c.code);
    image_.WriteByte(0x152, c.flags);
    EXPECT_EQ(Show(kDuplex, 0), c.dup) << c.code << " " << c.flags;
  }
}

TEST_F(MemoryChannelsTest, StrayStoredCodes) {
  struct Case {
    int code;
    int flags;
    const char* shown;
    const char* afterEnter;
  };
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
    image_ = BlankImage();
    WriteWord(image_, 0x150, c.code);
    image_.WriteByte(0x152, c.flags);
    EXPECT_EQ(Show(kChannel, 0), c.shown);
    Edit(kChannel, 0, {kEnter});
    EXPECT_EQ(Record(0x150), c.afterEnter);
  }
  // Space from an entry that starts no option of the list goes to the first one.
  image_ = BlankImage();
  Edit(kChannel, 0, {kSpace});
  EXPECT_EQ(Show(kChannel, 0), "INT  16 ");
  image_ = With(BlankImage(), {{0x12E, 0x20}});  // WX from a file on CH16
  Edit(kRight + kChannel, kCh16, {kSpace});
  EXPECT_EQ(Show(kRight + kChannel, kCh16), "INT  16 ");
}

// Every channel of every plan, typed by its label, is stored and shown back; Enter on it
// changes nothing.
TEST_F(MemoryChannelsTest, EveryChannelRoundTrips) {
  const char* plans[] = {"INT ", "USA ", ""};
  for (const char* plan : plans) {
    for (int code = 0; code < kChannelCodeCount; ++code) {
      const std::string label = Trimmed(ChannelLabel(labels_, code));
      image_ = BlankImage();
      Edit(kChannel, 0, Entry(std::string(plan) + label));
      ASSERT_EQ(ReadSigned16(image_, 0x150), code) << plan << label;
      const std::string shown = Show(kChannel, 0);
      ASSERT_EQ(shown, std::string(*plan ? plan : "    ") + ChannelLabel(labels_, code));
      const std::string record = Record(0x150);
      Edit(kChannel, 0, {kEnter});
      ASSERT_EQ(Record(0x150), record);
    }
  }
  for (int n = 1; n <= 10; ++n) {
    image_ = BlankImage();
    Edit(kChannel, 0, Entry("WX " + std::to_string(n)));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%02X 00 20", n - 1);
    ASSERT_EQ(Record(0x150), expected);
  }
}

// Any record shows eight printable characters and one-character flags.
TEST_F(MemoryChannelsTest, EveryRecordShows) {
  for (const int code : {-32768, -1, 0, 1, 9, 10, 232, 233, 257, 258, 999, 1000, 32767}) {
    for (int flags = 0; flags < 256; ++flags) {
      WriteWord(image_, 0x150, code);
      image_.WriteByte(0x152, flags);
      const std::string text = Show(kChannel, 0);
      ASSERT_EQ(text.size(), 8u);
      for (char c : text) ASSERT_TRUE(c >= 32 && c < 127) << code << " " << flags;
      for (const int f : {kLockOut, kLowPower, kDuplex}) ASSERT_EQ(Show(f, 0).size(), 1u);
    }
  }
}

}  // namespace
}  // namespace sw7240
