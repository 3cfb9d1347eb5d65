// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include "base/keys.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

// Runs the field editor and the option chooser without a real terminal: a test scripts the keys,
// calls the function, then compares the text, cursor and key it hands back and what stands on the
// screen. The calls work on state held by a test::Harness, and the table loops make a new one for
// each case, so no case sees the mode or cursor left by another. The script, and where it matters
// the cursor, must be set before the call, because the editor reads the one and draws at the
// other.
const std::string kEnter(KeyEnter), kEsc(KeyEsc), kIns(KeyInsert), kDel(KeyDelete), kHome(KeyHome),
    kLeft(KeyLeft), kRight(KeyRight), kUp(KeyUp), kBack(KeyBackspace);

// One call of EditLine: what goes in, the keys it reads, and what must come out. Positions count
// from 1, and maxLength + 1 is the place after the last character.
struct EditCase {
  const char* what;
  // May be shorter or longer than maxLength. An edit that runs hands it back at exactly maxLength,
  // padded with blanks or cut, while a refused first key leaves even its length alone.
  std::string text;
  int maxLength;
  // Out-of-range values are pulled in before the first key acts: 0 becomes 1, and 7 in a field of
  // 2 becomes 3, where a typed Z finds no room.
  int cursor;
  bool overwrite;
  // Handled before anything is read from the script. Empty means there is none, which matters for
  // Up: given here it ends the call at once, read later it is ignored.
  std::string first;              // first key given
  std::vector<std::string> keys;  // read afterwards
  // Matched without regard to case, but the character is stored as typed.
  std::string allowed;
  std::string wantText;
  int wantCursor;
  std::string wantKey;
};

// With 8 places, X inserted at 1 turns ABCDEFGH into XABCDEFG and H is lost. Overwriting at 8
// replaces H and moves the cursor to 9, where the following Y is dropped because the field is
// full.
TEST(EditLineTest, EditingCases) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const EditCase cases[] = {
      {"insert at 1 pushes the last out",
       "ABCDEFGH",
       8,
       1,
       false,
       "X",
       {kEnter},
       letters,
       "XABCDEFG",
       2,
       kEnter},
      {"overwrite the last, then full",
       "ABCDEFGH",
       8,
       8,
       true,
       "X",
       {"Y", kEnter},
       letters,
       "ABCDEFGX",
       9,
       kEnter},
      {"Backspace and Left on 1",
       "ABCDEFGH",
       8,
       1,
       false,
       kBack,
       {kLeft, kEnter},
       letters,
       "ABCDEFGH",
       1,
       kEnter},
      {"Right on maxLength + 1",
       "ABCDEFGH",
       8,
       9,
       false,
       kRight,
       {kEnter},
       letters,
       "ABCDEFGH",
       9,
       kEnter},
      {"Del on 3", "ABCDEFGH", 8, 3, false, kDel, {kEnter}, letters, "ABDEFGH ", 3, kEnter},
      {"Del after the end",
       "ABCDEFGH",
       8,
       9,
       false,
       kDel,
       {kEnter},
       letters,
       "ABCDEFGH",
       9,
       kEnter},
      {"Backspace removes left",
       "ABCDEFGH",
       8,
       4,
       false,
       kBack,
       {kEnter},
       letters,
       "ABDEFGH ",
       3,
       kEnter},
      {"lower case accepted, stored as typed",
       "",
       4,
       0,
       false,
       "a",
       {"b", kEnter},
       "AB",
       "ab  ",
       3,
       kEnter},
      {"not allowed ignored in the loop",
       "",
       4,
       1,
       false,
       "1",
       {"x", "2", kEnter},
       "12",
       "12  ",
       3,
       kEnter},
      {"Up first returns at once", "ABC", 8, 2, false, kUp, {}, letters, "ABC", 2, kUp},
      {"Up later ignored", "ABC", 4, 2, false, "", {kUp, "Z", kEnter}, letters, "AZBC", 3, kEnter},
      {"function key and Ctrl+A ignored",
       "AB",
       2,
       3,
       false,
       kLeft,
       {FunctionKey(5), "\x01", kEnter},
       letters,
       "AB",
       2,
       kEnter},
      {"Esc keeps the edit", "", 3, 1, false, "Q", {kEsc}, letters, "Q  ", 2, kEsc},
      {"Home", "ABCD", 4, 4, false, kHome, {"Z", kEnter}, letters, "ZABC", 2, kEnter},
      {"Ctrl+S and Ctrl+D move",
       "ABCD",
       4,
       1,
       true,
       std::string(KeyCtrlD),
       {std::string(KeyCtrlD), std::string(KeyCtrlS), "Z", kEnter},
       letters,
       "AZCD",
       3,
       kEnter},
      {"long text cut", "ABCDEFGHIJ", 4, 1, false, kEnter, {}, letters, "ABCD", 1, kEnter},
      {"cursor beyond the text clamped",
       "AB",
       2,
       7,
       false,
       "Z",
       {kEnter},
       letters,
       "AB",
       3,
       kEnter},
      {"Enter first ends at once",
       "",
       8,
       0,
       false,
       kEnter,
       {},
       ".0123456789",
       "        ",
       1,
       kEnter},
  };
  for (const EditCase& c : cases) {
    test::Harness h;
    // The insert or overwrite mode is read from the shared state, not passed as an argument, so it
    // has to be set before the call.
    h.state.tables.overwriteMode = c.overwrite;
    h.terminal.Script(c.keys);
    // A place away from the screen's corner, so that the checks below can tell a restored cursor
    // from one that was merely reset.
    h.state.screen.MoveCursor(10, 20);
    std::string text = c.text;
    int cursor = c.cursor;
    int scroll = 1;
    std::string key = c.first;
    const std::string result =
        EditLine(h.state, text, c.maxLength, c.maxLength, cursor, scroll, key, c.allowed);
    EXPECT_EQ(result, c.wantKey) << c.what;
    EXPECT_EQ(key, c.wantKey) << c.what;
    EXPECT_EQ(text, c.wantText) << c.what;
    EXPECT_EQ(cursor, c.wantCursor) << c.what;
    // A key left over would mean that the editor ended before the key that should end it.
    EXPECT_EQ(h.terminal.KeysLeft(), 0u) << c.what;
    EXPECT_EQ(h.state.screen.CursorRow(), 10) << c.what;
    EXPECT_EQ(h.state.screen.CursorColumn(), 20) << c.what;
    // An editor that ran hides the cursor; a refused first key leaves the screen alone.
    const bool ran = c.wantKey == kEnter || c.wantKey == kEsc;
    EXPECT_EQ(h.state.screen.CursorVisible(), !ran) << c.what;
    if (!ran) {
      // Row takes both end columns as part of the range: 20 to 30 is 11 cells.
      EXPECT_EQ(test::Row(h.state, 10, 20, 30), std::string(11, ' ')) << c.what;
    }
  }
}

// A whole paste travels as one key string, the prefix followed by the text, so it takes a single
// entry in a script or the place of the first key.
std::string Paste(const std::string& text) { return std::string(KeyPastePrefix) + text; }

// A paste is typed as far as the field's room and its first line go.
TEST(EditLineTest, PasteIsTypedWhileTheFieldHasRoom) {
  const std::string digits = "0123456789";
  // In a field of 6 holding AB with the cursor on 3, four places are free, so 1234567 gives AB1234
  // and the cursor stops on 7. In the two-line case 12 goes in and 34 is dropped; that the 5 is
  // still read afterwards proves the line end did not finish the edit.
  const EditCase cases[] = {
      {"inserted at the cursor",
       "AB",
       8,
       2,
       false,
       Paste("123"),
       {kEnter},
       "AB123",
       "A123B   ",
       5,
       kEnter},
      {"longer than the room: stops before pushing text out",
       "AB",
       6,
       3,
       false,
       Paste("1234567"),
       {kEnter},
       "AB1234567",
       "AB1234",
       7,
       kEnter},
      {"overwriting: stops at the end",
       "ABCDEF",
       6,
       5,
       true,
       Paste("123"),
       {kEnter},
       "ABCDEF123",
       "ABCD12",
       7,
       kEnter},
      {"characters not allowed left out",
       "",
       4,
       1,
       false,
       Paste("1a-2"),
       {kEnter},
       digits,
       "12  ",
       3,
       kEnter},
      {"first line only, its end no Enter",
       "",
       6,
       1,
       false,
       Paste("12\r\n34"),
       {"5", kEnter},
       digits,
       "125   ",
       4,
       kEnter},
      {"later in the edit", "", 6, 1, false, "1", {Paste("23"), kEsc}, digits, "123   ", 4, kEsc},
      {"empty paste changes nothing",
       "AB",
       4,
       3,
       false,
       Paste(""),
       {kEnter},
       "AB",
       "AB  ",
       3,
       kEnter},
  };
  for (const EditCase& c : cases) {
    test::Harness h;
    h.state.tables.overwriteMode = c.overwrite;
    h.terminal.Script(c.keys);
    std::string text = c.text;
    int cursor = c.cursor;
    int scroll = 1;
    std::string key = c.first;
    EXPECT_EQ(EditLine(h.state, text, c.maxLength, c.maxLength, cursor, scroll, key, c.allowed),
              c.wantKey)
        << c.what;
    EXPECT_EQ(text, c.wantText) << c.what;
    EXPECT_EQ(cursor, c.wantCursor) << c.what;
  }
}

// A text longer than its field: deleting back from its end never leaves the field blank
// while characters lie before the cursor.
TEST(EditLineTest, FieldNeverLooksEmptyWhileCharactersRemain) {
  test::Harness h;
  std::string text;
  // The running alphabet makes a window shifted by a few characters show different text, which a
  // row of equal letters would hide.
  for (int i = 0; i < 93; ++i) text.push_back(static_cast<char>('A' + i % 26));
  const std::string original = text;
  std::vector<std::string> keys(93, kBack);
  keys.push_back(kEsc);
  h.terminal.Script(keys);
  // Each Backspace draws the field before reading the next key: look at every drawing.
  int drawings = 0;
  // Called at each drawing, while EditLine is still running, so the checks see the states between
  // keys and not just the last one.
  h.terminal.onPresent = [&] {
    const std::string shown = test::Row(h.state, 3, 18, 53);
    const int before = h.state.screen.CursorColumn() - 18;  // characters left of the cursor
    // The first drawing comes before any key, so drawing number n, counted from 0, shows 93 - n
    // characters left. The last one shows none and is exempt from the checks.
    const int remaining = static_cast<int>(original.size()) - drawings;
    ++drawings;
    if (remaining > 0) {
      EXPECT_NE(shown, std::string(36, ' ')) << remaining << " characters remain";
      EXPECT_GE(before, 1) << remaining << " characters remain";
      // The cells left of the cursor must be the characters just before it in the text. With 92
      // remaining and 35 cells before the cursor, they are the 35 characters from index 57 on.
      EXPECT_EQ(
          shown.substr(0, static_cast<size_t>(before)),
          original.substr(static_cast<size_t>(remaining - before), static_cast<size_t>(before)));
    }
  };
  h.state.screen.MoveCursor(3, 18);
  // The cursor stands after the 93rd character while the window of 36 starts at 1, so the editor
  // has to scroll before its first drawing.
  int cursor = 94, scroll = 1;
  std::string key;
  EXPECT_EQ(EditLine(h.state, text, 94, 36, cursor, scroll, key, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            kEsc);
  // One drawing before each key read: 93 Backspaces and the Esc.
  EXPECT_EQ(drawings, 94);
  EXPECT_EQ(text, std::string(94, ' '));
  EXPECT_EQ(cursor, 1);
}

TEST(EditLineTest, DrawsInPlaceAndShowsTheModeByTheCursorShape) {
  test::Harness h;
  h.state.screen.MoveCursor(5, 11);
  h.state.screen.SetColor(0, 7);
  h.terminal.Script({"b", kIns});
  std::string text = "a";
  int cursor = 2, scroll = 1;
  std::string key;
  // Reading past the end of the script throws, which stops the editor in the middle of its work.
  // That is the way to see the cursor shape, since an edit that ends normally hides the cursor.
  EXPECT_THROW(EditLine(h.state, text, 4, 4, cursor, scroll, key, "AB"), test::ScriptEnded);
  EXPECT_EQ(test::Row(h.state, 5, 11, 14), "ab  ");
  EXPECT_EQ(h.state.screen.CellAttribute(5, 11), 0x70);
  // The field covers columns 11 to 14, so its colour must not reach column 15.
  EXPECT_EQ(h.state.screen.CellAttribute(5, 15), 0x07);
  EXPECT_TRUE(h.state.screen.CursorVisible());
  // Typing b moved the cursor from 2 to 3, and position 3 of a field starting at column 11 is
  // column 13.
  EXPECT_EQ(h.state.screen.CursorColumn(), 13);
  EXPECT_EQ(h.state.screen.CursorFirstScanLine(), 1);  // overwrite after Ins
  EXPECT_EQ(h.state.screen.CursorLastScanLine(), 15);
  EXPECT_TRUE(h.state.tables.overwriteMode);

  // The mode stays for the next edit; Ins again goes back to insert (6-15).
  h.terminal.Script({kIns});
  std::string next = "xy";
  int c2 = 1, s2 = 1;
  std::string k2;
  EXPECT_THROW(EditLine(h.state, next, 2, 2, c2, s2, k2, "XY"), test::ScriptEnded);
  EXPECT_FALSE(h.state.tables.overwriteMode);
  EXPECT_EQ(h.state.screen.CursorFirstScanLine(), 6);
}

// The first key and the four scripted ones make five steps, from 1 to 6. The window of 4 holds
// still up to position 4, then moves by one for 5 and one for 6, so it starts at 3 and shows CDEF.
TEST(EditLineTest, NarrowFieldScrollsOneStepAtATime) {
  test::Harness h;
  h.state.screen.MoveCursor(3, 1);
  std::string text = "ABCDEFGHIJ";
  int cursor = 1, scroll = 1;
  std::string key = kRight;
  h.terminal.Script({kRight, kRight, kRight, kRight, kEnter});
  EditLine(h.state, text, 10, 4, cursor, scroll, key, "");
  EXPECT_EQ(cursor, 6);
  EXPECT_EQ(scroll, 3);
  EXPECT_EQ(test::Row(h.state, 3, 1, 5), "CDEF ");
}

// The length of the value is the width of one option, and the result is a character position from
// 1, or 0 for no match. Two options of 10 characters put DISABLE at 11, not at 2.
TEST(FindOptionTest, ComparesStrippedAndIgnoringCase) {
  EXPECT_EQ(FindOption(" I", " "), 1);
  EXPECT_EQ(FindOption(" I", "i"), 2);
  EXPECT_EQ(FindOption(" ENABLE    DISABLE  ", "disable   "), 11);
  EXPECT_EQ(FindOption(" ENABLE    DISABLE  ", "ENABLE"), 0);  // the width must match
  EXPECT_EQ(FindOption("1234", "5"), 0);
  EXPECT_EQ(FindOption("1234", ""), 0);
}

// One call of ChooseOption. The options lie end to end in one string, each as wide as the value,
// which is why an empty value can select nothing.
struct ChooseCase {
  const char* what;
  std::string options;
  std::string value;
  std::string key;
  std::vector<std::string> typed;  // keys the typed entry reads
  std::string wantValue;
  std::string wantKey;
};

// With one-character options a letter picks at once and comes back as the key. With wider ones it
// opens a typed entry: d, then isable and Enter, selects DISABLE and returns the Enter that closed
// the entry, not the d. No match or Esc leaves the value as it was.
TEST(ChooseOptionTest, OneKeyEachCall) {
  const std::string onOff = " ENABLE    DISABLE  ";
  const ChooseCase cases[] = {
      {"Space steps on", " I", " ", " ", {}, "I", " "},
      {"Space wraps", " I", "I", " ", {}, " ", " "},
      {"lower-case letter picks", " I", " ", "i", {}, "I", "i"},
      {"letter on its own option", " I", "I", "i", {}, "I", "i"},
      {"other letter nothing", " I", " ", "x", {}, " ", "x"},
      {"Enter keeps", "D ", "D", kEnter, {}, "D", kEnter},
      {"Esc keeps", "D ", " ", kEsc, {}, " ", kEsc},
      {"extended key nothing", " I", " ", kUp, {}, " ", kUp},
      {"Backspace on the first goes to the last",
       onOff,
       " ENABLE   ",
       kBack,
       {},
       " DISABLE  ",
       kBack},
      {"typed word in lower case",
       onOff,
       " ENABLE   ",
       "d",
       {"i", "s", "a", "b", "l", "e", kEnter},
       " DISABLE  ",
       kEnter},
      {"typed word that matches nothing",
       onOff,
       " DISABLE  ",
       "e",
       {"x", kEnter},
       " DISABLE  ",
       kEnter},
      {"typed entry left with Esc", onOff, " ENABLE   ", "d", {"i", kEsc}, " ENABLE   ", kEsc},
      {"stored value beyond the list: Space from the first", "1234", "9", " ", {}, "2", " "},
      {"stored value beyond the list: Enter takes the first", "1234", "9", kEnter, {}, "1", kEnter},
      {"stored value beyond the list: Esc keeps it", "1234", "9", kEsc, {}, "9", kEsc},
      {"empty value changes nothing", "1234", "", " ", {}, "", " "},
  };
  for (const ChooseCase& c : cases) {
    test::Harness h;
    h.terminal.Script(c.typed);
    h.state.screen.MoveCursor(7, 30);
    std::string value = c.value;
    const std::string key = ChooseOption(h.state, c.options, value, c.key);
    EXPECT_EQ(value, c.wantValue) << c.what;
    EXPECT_EQ(key, c.wantKey) << c.what;
    EXPECT_EQ(h.terminal.KeysLeft(), 0u) << c.what;
    // A call handles one key, or one typed entry, so the cursor must be back at the field's start
    // for the next call to draw in the same place.
    EXPECT_EQ(h.state.screen.CursorRow(), 7) << c.what;
    EXPECT_EQ(h.state.screen.CursorColumn(), 30) << c.what;
  }
}

TEST(ChooseOptionTest, DrawsTheCurrentOptionFirst) {
  test::Harness h;
  h.state.screen.MoveCursor(2, 5);
  std::string value = " DISABLE  ";
  // Esc changes no value, so the row shows purely what the call drew. Starting from the second
  // option tells the current one apart from the first in the list.
  ChooseOption(h.state, " ENABLE    DISABLE  ", value, kEsc);
  EXPECT_EQ(test::Row(h.state, 2, 5, 14), " DISABLE  ");
}

}  // namespace
}  // namespace sw7240
