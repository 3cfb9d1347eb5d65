// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace sw7240 {
namespace {

TEST(Cp437Test, LandmarksOfTheTable) {
  const std::pair<int, char32_t> landmarks[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9C, U'\u00A3'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'},
      {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, codePoint] : landmarks) {
    EXPECT_EQ(kCp437ToUnicode[static_cast<size_t>(byte)], codePoint) << "byte " << byte;
  }
}

TEST(Cp437Test, EveryByteHasItsOwnCharacterAndComesBack) {
  std::set<char32_t> seen;
  // Starts at 1 because byte 0 shows as a space like 0x20, so including it would make the insert
  // at 0x20 fail.
  for (int b = 1; b < 256; ++b) {
    EXPECT_TRUE(seen.insert(kCp437ToUnicode[static_cast<size_t>(b)]).second) << "byte " << b;
  }
  for (int b = 0x80; b < 256; ++b) {
    EXPECT_EQ(Cp437FromUnicode(kCp437ToUnicode[static_cast<size_t>(b)]), b) << "byte " << b;
  }
  // Only bytes 128-255 are looked up: typed text never turns into control codes.
  EXPECT_FALSE(Cp437FromUnicode(U'\u263A'));
  // 'A' is in the table at 0x41 and still gives nothing, so a caller has to deal with ASCII before
  // it looks a character up.
  EXPECT_FALSE(Cp437FromUnicode(U'A'));
  EXPECT_FALSE(Cp437FromUnicode(U'\u20AC'));
}

TEST(Cp437Test, AsciiStandIns) {
  EXPECT_EQ(Cp437ToAscii('Q'), 'Q');
  EXPECT_EQ(Cp437ToAscii(0), ' ');
  EXPECT_EQ(Cp437ToAscii(0xB3), '|');
  EXPECT_EQ(Cp437ToAscii(0xCD), '-');
  EXPECT_EQ(Cp437ToAscii(0xC9), '+');
  EXPECT_EQ(Cp437ToAscii(0xB4), '+');
  EXPECT_EQ(Cp437ToAscii(0xDB), '#');
  // 0x82 is é: letters outside ASCII become a question mark, not their unaccented form.
  EXPECT_EQ(Cp437ToAscii(0x82), '?');
  for (int b = 0; b < 256; ++b) {
    const char c = Cp437ToAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
  }
}

TEST(Cp437Test, Utf8FromCp437KeepsAsciiAndTranslatesCodePage437) {
  EXPECT_EQ(Utf8FromCp437("A+-|"), "A+-|");
  EXPECT_EQ(Utf8FromCp437("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(Utf8FromCp437("\xF8\x80\xFF"), "°Ç\u00A0");
}

TEST(Cp437Test, Utf8CharactersAreDecodedAndBrokenOnesMeasured) {
  // A broken character's length is the number of bytes to step over. It stops before a byte that
  // can't continue it, so the x after E2 88 is read next as itself.
  struct Case {
    std::string text;
    std::optional<char32_t> code;
    size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9x", U'\u00E9', 2},
      {"\xE2\x88\x92", U'\u2212', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xE2\x88", std::nullopt, 2},          // cut short
      {"\xE2\x88x", std::nullopt, 2},         // a plain byte where a continuation belongs
      {"\x80", std::nullopt, 1},              // a continuation with no lead
      {"\xC1\x81", std::nullopt, 2},          // "A" in two bytes: overlong
      {"\xED\xA0\x80", std::nullopt, 3},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 4},  // beyond U+10FFFF
      {"\xF9\x80\x80\x80", std::nullopt, 1},  // no lead byte of UTF-8, whatever follows
  };
  for (const Case& c : cases) {
    const Utf8Character ch = Utf8CharacterAt(c.text, 0);
    EXPECT_EQ(ch.code, c.code) << c.text;
    EXPECT_EQ(ch.length, c.length) << c.text;
  }
  EXPECT_EQ(Cp437FromUtf8("\xC1\x81"), "?");  // never an ASCII letter from an overlong form
}

TEST(Cp437Test, Cp437FromUtf8TranslatesFrameCharactersAndMarksOthers) {
  // The expected text is split because a hex escape takes every hex digit that follows, and the b
  // would be read as part of \xBA.
  EXPECT_EQ(Cp437FromUtf8("a║b"),
            "a\xBA"
            "b");
  EXPECT_EQ(Cp437FromUtf8("é"), "\x82");
  EXPECT_EQ(Cp437FromUtf8("€"), "?");
  // Both bytes of the cut character give one question mark, not one each.
  EXPECT_EQ(Cp437FromUtf8("\xE2\x95"), "?");  // cut short
  EXPECT_EQ(Cp437FromUtf8("\x80x"), "?x");
}

}  // namespace
}  // namespace sw7240
