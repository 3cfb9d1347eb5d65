// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/text.h"
#include "radio/cell_entry.h"
#include "radio/cell_families.h"
#include "radio/channel_labels.h"
#include "radio/images.h"

namespace sw7240 {
namespace {

using test::BlankImage;
using test::With;

// Field codes: CHANNEL, LOCK-OUT, LOW PWR, DUP of the left half; 5 more on the right.
constexpr int kChannel = 0;
constexpr int kLockOut = 2;
constexpr int kLowPower = 3;
constexpr int kDuplex = 4;
constexpr int kRight = 5;
// Right-half rows of the special slots: CALL, CH16, DSCM, DSCS.
constexpr int kCall = 11;
constexpr int kDscs = 14;

class MemoryChannelsTest : public ::testing::Test {
 protected:
  std::string Show(int fieldCode, int row) const {
    const int width = fieldCode % 5 == 0 ? 8 : 1;
    return DisplayMemoryChannelCell(image_, labels_, fieldCode, row, width);
  }
  CellStore Store(int fieldCode, int row, const std::string& text) {
    return StoreCellText(image_, CodecContext{61, &labels_}, fieldCode, row, text);
  }
  std::string Record(int address) const {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", image_.ReadByte(address),
                  image_.ReadByte(address + 1), image_.ReadByte(address + 2));
    return text;
  }

  const std::string labels_ = BuildChannelLabels();
  MemoryImage image_ = BlankImage();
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

// The channel texts a slot takes, with the record (and check byte) they write, and the
// texts it refuses with the reason.
TEST_F(MemoryChannelsTest, ChannelTextsStoreTheirRecordOrAreRefused) {
  struct Case {
    const char* text;
    int fieldCode;
    int row;
    std::vector<ByteWrite> written;  // empty: refused with `reason`
    const char* shownOrReason;
    bool notOnThisRow = false;
  };
  // Memory channel 5 holds USA 16 with LOCK-OUT and DUP set: the flags survive a change.
  const int m5 = 0x15F;
  const Case cases[] = {
      {"INT 16", 0, 5, {{m5, 0x20}, {m5 + 1, 0}, {m5 + 2, 0x85}}, "INT  16 "},
      {"int16", 0, 5, {{m5, 0x20}, {m5 + 1, 0}, {m5 + 2, 0x85}}, "INT  16 "},
      {"usa 70a", 0, 5, {{m5, 0x8D}, {m5 + 1, 0}, {m5 + 2, 0x45}}, "USA  70A"},
      {"16A", 0, 5, {{m5, 0x21}, {m5 + 1, 0}, {m5 + 2, 0x05}}, "     16A"},
      {"F1", 0, 5, {{m5, 0xEA}, {m5 + 1, 0}, {m5 + 2, 0x05}}, "     F1 "},
      {"int p9", 0, 5, {{m5, 0x01}, {m5 + 1, 1}, {m5 + 2, 0x85}}, "INT  P9 "},
      {"wx10", 0, 5, {{m5, 0x09}, {m5 + 1, 0}, {m5 + 2, 0x25}}, "WX   10 "},
      {"WX    3 ", 0, 5, {{m5, 0x02}, {m5 + 1, 0}, {m5 + 2, 0x25}}, "WX    3 "},
      {"inhibit", 0, 5, {{m5, 0x20}, {m5 + 1, 0}, {m5 + 2, 0x09}}, "INHIBIT "},
      {"WX 11", 0, 5, {}, "is not a WX channel from 1 to 10"},
      {"WX 0", 0, 5, {}, "is not a WX channel from 1 to 10"},
      {"WX3X", 0, 5, {}, "is not a WX channel from 1 to 10"},
      {"INT 117", 0, 5, {}, "names no channel"},
      {"INT 1116", 0, 5, {}, "names no channel"},
      {"XYZ", 0, 5, {}, "names no channel"},
      {"", 0, 5, {}, "names no channel"},
      {"USA   70A", 0, 5, {}, "is longer than the 8 characters the cell takes"},
      // The protected slots: the check byte follows; no INHIBIT and no WX.
      {"USA 16", 5, 12, {{0x12C, 0x20}, {0x12D, 0}, {0x12E, 0x40}, {0x12F, 0x9F}}, "USA  16 "},
      {"70", 5, 13, {{0x006, 0x8C}, {0x007, 0}, {0x008, 0}, {0x009, 0x73}}, "     70 "},
      {"INHIBIT", 5, 12, {}, "is not taken on this row", true},
      {"WX 1", 5, 14, {}, "is not taken on this row", true},
      // CALL takes them.
      {"INHIBIT", 5, 11, {{0x198, 0x20}, {0x199, 0}, {0x19A, 0x09}}, "INHIBIT "},
      // Flag cells of a protected slot keep the check byte too.
      {"P", 8, 12, {{0x12E, 0x02}, {0x12F, 0xFD}}, "P"},
      {"x", 3, 0, {}, "is not one of the choices"},
      {"L", 7, 11, {}, "cannot be set: the cell does not apply to this row"},
      {"INT 16", 5, 9, {}, "cannot be set: the cell does not apply to this row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " on " << c.fieldCode << "/" << c.row);
    image_ = With(BlankImage(), {{m5, 32}, {m5 + 2, 0x45}});
    const MemoryImage before = image_;
    const CellStore store = Store(c.fieldCode, c.row, c.text);
    test::ExpectStore(store, before, image_, c.written, c.shownOrReason,
                      [&] { return Show(c.fieldCode, c.row); });
    if (!store.stored) {
      EXPECT_EQ(store.refusal.notOnThisRow, c.notOnThisRow);
    }
  }
  EXPECT_EQ(Store(5, 12, "WX 1").refusal.rule,
            "a channel such as INT 16, USA 70A, 88 or F1 (no INHIBIT and no WX)");
  EXPECT_EQ(Store(0, 0, "XYZ").refusal.rule,
            "a channel such as INT 16, USA 70A, 88 or F1, WX 1 to WX 10, or INHIBIT");
}

// Taking back the value shown, as Enter on an unchanged cell does: a value read from a file
// comes out in its normal form; a WX number the cell cannot show whole stays.
TEST_F(MemoryChannelsTest, StoringTheShownValueNormalizesWhatAFileHeld) {
  struct Case {
    int code;
    int flags;
    const char* shown;
    const char* after;
  };
  const Case cases[] = {
      {300, 0x80, "INT  16 ", "20 00 80"},   // out of range: channel 16
      {2, 0x10, "      1 ", "02 00 00"},     // another type nibble: the label alone
      {50, 0x20, "WX   51 ", "32 00 20"},    // WX beyond the ten channels stays
      {1000, 0x20, "WX  001 ", "E8 03 20"},  // shown cut: must not become WX 1
      {32767, 0x2F, "INHIBIT ", "20 00 09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    image_ = BlankImage();
    WriteWord(image_, 0x150, c.code);
    image_.WriteByte(0x152, c.flags);
    EXPECT_EQ(Show(0, 0), c.shown);
    StoreShownText(image_, CodecContext{61, &labels_}, 0, 0);
    EXPECT_EQ(Record(0x150), c.after);
  }
  // A protected slot keeps the INHIBIT a file gave it, and gets its check byte right.
  image_ = With(BlankImage(), {{0x12C, 5}, {0x12E, 0x0C}});
  StoreShownText(image_, CodecContext{61, &labels_}, 5, 12);
  EXPECT_EQ(Record(0x12C), "20 00 09");
  EXPECT_EQ(image_.ReadByte(0x12F), 255 - 0x29);
  image_.WriteByte(0x12F, 0);
  UpdateCheckBytes(image_, CodecContext{61, &labels_}, 8, 12);
  EXPECT_EQ(image_.ReadByte(0x12F), 255 - 0x29);
}

// Every channel of every plan, stored by its label, is stored and shown back; storing what it
// shows changes nothing.
TEST_F(MemoryChannelsTest, EveryChannelRoundTrips) {
  const char* plans[] = {"INT ", "USA ", ""};
  for (const char* plan : plans) {
    for (int code = 0; code < kChannelCodeCount; ++code) {
      const std::string label = Trimmed(ChannelLabel(labels_, code));
      image_ = BlankImage();
      ASSERT_TRUE(Store(0, 0, std::string(plan) + label).stored);
      ASSERT_EQ(ReadSigned16(image_, 0x150), code) << plan << label;
      const std::string shown = Show(0, 0);
      ASSERT_EQ(shown, std::string(*plan ? plan : "    ") + ChannelLabel(labels_, code));
      const std::string record = Record(0x150);
      Store(0, 0, shown);
      ASSERT_EQ(Record(0x150), record);
    }
  }
  for (int n = 1; n <= 10; ++n) {
    image_ = BlankImage();
    Store(0, 0, "WX " + std::to_string(n));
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
