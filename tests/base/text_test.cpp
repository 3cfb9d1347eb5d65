#include "base/text.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

TEST(TextTest, TrimAlignAndUpperCase) {
  EXPECT_EQ(Trimmed("  a b  "), "a b");
  EXPECT_EQ(Trimmed("    "), "");
  EXPECT_EQ(TrimmedView(" x "), "x");
  EXPECT_EQ(RightAligned("12", 4), "  12");
  EXPECT_EQ(RightAligned("12345", 3), "345");  // too long: the front is cut
  EXPECT_EQ(RightAligned("1", 0), "");
  EXPECT_EQ(UpperCased("noname.qlx \x82"), "NONAME.QLX \x82");  // code page 437 letters stay
  EXPECT_EQ(NormalizedText("  int   16  "), "INT 16");
  EXPECT_EQ(NormalizedText(" Tri-Watch"), "TRI-WATCH");
  EXPECT_EQ(NormalizedText("   "), "");
}

}  // namespace
}  // namespace sw7240
