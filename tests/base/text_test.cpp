// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

// Compares the text helpers of base/text.h with exact expected strings: trimming, fixed-width
// alignment, upper case, blank folding, and two ways of showing text that holds control
// characters. The cases are plain literals, and the tests share no state. The first test covers
// the edges of the simple helpers, such as blank input and a width of zero; the other two run
// tables through ShownName and ControlsEscaped.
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

// One byte that needs escaping puts the whole name into the $'...' form, where quotes and
// backslashes are escaped too. Three octal digits keep a following digit apart: byte 9b before
// "2J" gives \2332J.
TEST(TextTest, NamesWithControlCharactersAreShownQuotedAndEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"boat.qlx", "boat.qlx"},
      {"dir with space/b\xc3\xa5t.qlx", "dir with space/b\xc3\xa5t.qlx"},  // UTF-8 letters stay
      {"\x1b[2J.qlx", "$'\\033[2J.qlx'"},
      {"a\nb\tc\r", "$'a\\nb\\tc\\r'"},
      {"it's\x7f", "$'it\\'s\\177'"},
      {"back\\slash\x01", "$'back\\\\slash\\001'"},
      {"csi\xc2\x9b"
       "2J",
       "$'csi\\302\\2332J'"},              // C1 control in UTF-8
      {"latin1 \xe5", "$'latin1 \\345'"},  // not UTF-8
      {"cut \xe2\x82", "$'cut \\342\\202'"},
      {"overlong \xc0\xaf", "$'overlong \\300\\257'"},
      {"surrogate \xed\xa0\x80", "$'surrogate \\355\\240\\200'"},
      {"no lead \xf9\x80\x80\x80", "$'no lead \\371\\200\\200\\200'"},
      {"smile \xf0\x9f\x98\x80", "smile \xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.shown;
}

// Unlike ShownName, nothing is wrapped here and quotes stay as they are.
TEST(TextTest, MessagesReachTheTerminalWithoutControlCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"line 3: \"156.025\" is it's own", "line 3: \"156.025\" is it's own"},  // as it is
      {"the file holds \"\x1b[2J\"", "the file holds \"\\033[2J\""},
      {"a\nb \xc2\x9b b\xc3\xa5t \xe5", "a\\nb \\302\\233 b\xc3\xa5t \\345"},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(ControlsEscaped(message), shown) << shown;
}

}  // namespace
}  // namespace sw7240
