// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/cell_entry.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

// Pins the number handling beneath the cell entries. A typed entry is parsed against a form that
// limits sign and digits, and the result is compared as a scaled whole number, so no floating
// point enters the checks. Ties round to even, both in the rounding call and when scaling drops
// digits. The last test covers 16-bit words in the image and cutting to a whole part.
constexpr NumberForm kWhole{.maxIntegerDigits = 3};
constexpr NumberForm kFrequency{.fraction = true, .maxIntegerDigits = 3, .maxFractionDigits = 4};
// Five fraction digits let an entry go one digit past Scaled(4), which the rounding checks need.
constexpr NumberForm kSigned{
    .sign = true, .fraction = true, .maxIntegerDigits = 2, .maxFractionDigits = 5};

TEST(CellEntryTest, NumbersOfTheFormOrNothing) {
  struct Case {
    const char* entry;
    NumberForm form;
    bool accepted;
    long long scaledBy4;  // the value x 10^4, when accepted
  };
  const Case cases[] = {
      {"      ", kWhole, true, 0},  // an empty entry is 0
      {"  120", kWhole, true, 1200000},
      {"007", kWhole, true, 70000},  // leading zeros do not count as digits
      {"156.", kFrequency, true, 1560000},
      {".5", kFrequency, true, 5000},
      {"0156.025 ", kFrequency, true, 1560250},
      {"-5.30", kSigned, true, -53000},
      {"1156.025", kFrequency, false, 0},  // too many digits: refused, not cut
      {"156.02501", kFrequency, false, 0},
      {"1 2", kWhole, false, 0},
      {"1.2", kWhole, false, 0},
      {"-5", kWhole, false, 0},
      {"--5", kSigned, false, 0},
      {"5-3", kSigned, false, 0},
      {"5.3.15", kSigned, false, 0},
      {"-", kSigned, false, 0},
      {".", kFrequency, false, 0},
      {"1a0", kWhole, false, 0},
      {"WX3X", kWhole, false, 0},
  };
  for (const Case& c : cases) {
    const auto number = ParseEntryNumber(c.entry, c.form);
    ASSERT_EQ(number.has_value(), c.accepted) << "'" << c.entry << "'";
    if (number) {
      EXPECT_EQ(number->Scaled(4), c.scaledBy4) << c.entry;
    }
  }
}

TEST(CellEntryTest, RoundingGoesToEvenOnTies) {
  struct Case {
    long long n;
    long long d;
    long long rounded;
  };
  // 15/10 and 25/10 both give 2: a tie goes to the even neighbour, on either side of zero.
  for (const Case& c : {Case{5, 10, 0}, Case{15, 10, 2}, Case{25, 10, 2}, Case{26, 10, 3},
                        Case{-5, 10, 0}, Case{-15, 10, -2}, Case{-14, 10, -1}, Case{7, 1, 7}}) {
    EXPECT_EQ(RoundHalfEven(c.n, c.d), c.rounded) << c.n << "/" << c.d;
  }
  // Scaling drops digits the same way: 0.00005 and 0.00015 at four decimals.
  EXPECT_EQ(ParseEntryNumber(".00005", kSigned)->Scaled(4), 0);
  EXPECT_EQ(ParseEntryNumber(".00015", kSigned)->Scaled(4), 2);
}

TEST(CellEntryTest, SignedWordsAndWholeParts) {
  MemoryImage image;
  // Addresses 0 to 15 exist, so a word read at 15 has its second byte outside.
  image.Create({{0, 15}});
  // -330 is 0xFEB6 in two's complement, stored low byte first.
  WriteWord(image, 2, -330);
  EXPECT_EQ(image.ReadByte(2), 0xB6);
  EXPECT_EQ(image.ReadByte(3), 0xFE);
  EXPECT_EQ(ReadSigned16(image, 2), -330);
  WriteWord(image, 2, 32767);
  EXPECT_EQ(ReadSigned16(image, 2), 32767);
  WriteWord(image, 2, -32768);
  EXPECT_EQ(ReadSigned16(image, 2), -32768);
  EXPECT_EQ(ReadSigned16(image, 15), 0);  // the byte past the end reads as 0
  EXPECT_EQ(WholePartText(1205, 10), "120");
  // The whole part is cut towards zero: -1.5 gives -1, where RoundHalfEven gives -2.
  EXPECT_EQ(WholePartText(-15, 10), "-1");
  EXPECT_EQ(WholePartText(-32768, 10), "-3276");
}

}  // namespace
}  // namespace sw7240
