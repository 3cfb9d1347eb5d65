// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/hex.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

TEST(HexTest, EncodesUpperCaseAndDecodesEitherCase) {
  EXPECT_EQ(HexEncode(std::string("\x00\x0A\xFF", 3)), "000AFF");
  EXPECT_EQ(HexEncode(""), "");
  EXPECT_EQ(HexDecode("00fFaB"), std::string("\x00\xFF\xAB", 3));
  EXPECT_EQ(HexDecode(""), std::string());
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(HexDecode(HexEncode(all)), all);
}

// Half a byte or a stray character refuses the whole text: a file record or a frame is
// never taken half read.
TEST(HexTest, DecodingRefusesAnythingButWholePairsOfDigits) {
  for (const char* bad : {"0", "ABC", "0G", "G0", " 1", "1-", "0x", "\xC0\xB0"}) {
    EXPECT_FALSE(HexDecode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace sw7240
