// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/definition_data.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

// Items are read one after another across lines, with comment and blank lines passed over. A type
// mismatch or the end of the text yields a value instead of an error.
TEST(DefinitionReaderTest, ItemsAcrossRecords) {
  DefinitionReader r(
      "# comment\n"
      " 1, 2 ,\"TOP MENU\"  , 4\n"
      "\n"
      "\"a, b\",&h01cf,&H10, -7\n"
      "\"open string, to the end\n"
      "\"\"\n");
  EXPECT_EQ(r.ReadInt(), 1);
  EXPECT_EQ(r.ReadInt(), 2);
  EXPECT_EQ(r.ReadString(), "TOP MENU");
  EXPECT_EQ(r.ReadInt(), 4);
  EXPECT_EQ(r.ReadString(), "a, b");
  // Hex in either case: 1 * 256 + 12 * 16 + 15 = 463.
  EXPECT_EQ(r.ReadInt(), 0x1CF);
  EXPECT_EQ(r.ReadInt(), 16);
  EXPECT_EQ(r.ReadInt(), -7);
  EXPECT_EQ(r.ReadString(), "open string, to the end");
  EXPECT_EQ(r.ReadString(), "");
  // The empty string above counted as an item; past the end, reads give "" and 0.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_EQ(r.ReadInt(), 0);
}

TEST(DefinitionReaderTest, MismatchedItemsDoNotFail) {
  DefinitionReader r("\"12abc\", 34, 99999999999999, \"\n");
  EXPECT_EQ(r.ReadInt(), 12);
  EXPECT_EQ(r.ReadString(), "34");
  // Too large for 32 bits, so it stops at the highest int.
  EXPECT_EQ(r.ReadInt(), 0x7FFFFFFF);
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_TRUE(r.AtEnd());
}

TEST(DefinitionReaderTest, TrailingCommaEndsTheRecordOnly) {
  DefinitionReader r("1, 2,\n3\n");
  EXPECT_EQ(r.ReadInt(), 1);
  EXPECT_EQ(r.ReadInt(), 2);
  EXPECT_EQ(r.ReadInt(), 3);
  EXPECT_TRUE(r.AtEnd());
}

}  // namespace
}  // namespace sw7240
