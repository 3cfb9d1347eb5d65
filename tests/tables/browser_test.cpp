// SPDX-License-Identifier: GPL-3.0-or-later
#include "tables/browser.h"

#include <gtest/gtest.h>

#include "base/keys.h"
#include "table_fixture.h"

namespace sw7240 {
namespace {

using test::Cp;
using test::Row;
using test::TableHarness;

// Types scripted keys into the table browser and checks what they leave on the screen, in the
// table's cursor and in the memory image. A test opens a table by its code, then Browse queues the
// keys and runs BrowseTable until it returns or the keys run out. Cursor, scroll position and
// image live in the harness, so a second Browse carries on where the first stopped. Cells are
// reached by counting moves from the first field, so a change of layout shifts the targets.
std::vector<std::string> Repeat(std::string_view key, int n) {
  return std::vector<std::string>(static_cast<size_t>(n), std::string(key));
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> keys;
  for (auto& p : parts) keys.insert(keys.end(), p.begin(), p.end());
  return keys;
}

// Runs the browser until it returns (its key) or the script ends ("").
std::string Browse(TableHarness& h, int code, const std::vector<std::string>& keys) {
  h.state.menuPath = std::to_string(code);
  // Script appends to the queue: keys left unread by a browser that returned early would be typed
  // first in the next run.
  h.terminal.Script(keys);
  try {
    return BrowseTable(h.state, code);
  } catch (const test::ScriptEnded&) {
    return "";
  }
}

// Screen cells of the highlighted span, from LastHighlight, checked to be inverted.
void ExpectHighlightAt(const TableHarness& h, int row, int column, int width) {
  const LastHighlight& last = h.state.tables.lastHighlight;
  EXPECT_EQ(last.row, row);
  EXPECT_EQ(last.column, column);
  EXPECT_EQ(last.width, width);
  for (int c = column; c < column + width; ++c) {
    EXPECT_EQ(h.state.screen.CellAttribute(row, c), 0x70) << "row " << row << " column " << c;
  }
}

TEST(BrowserTest, OpensWithTheFirstFieldInverted) {
  TableHarness h;
  h.Open(61);
  EXPECT_EQ(Browse(h, 61, {}), "");
  ExpectHighlightAt(h, 8, 9, 8);
  EXPECT_EQ(h.state.screen.CellAttribute(8, 8), 0x07);
  EXPECT_EQ(h.state.screen.CellAttribute(8, 17), 0x07);
}

TEST(BrowserTest, CursorMovesWithArrowsAndControlKeys) {
  struct Case {
    std::vector<std::string> keys;
    int line, field;
    int row, column;  // screen cell of the highlight
  };
  const std::string up(KeyUp), down(KeyDown), left(KeyLeft), right(KeyRight);
  const std::string ctrlE(KeyCtrlE), ctrlX(KeyCtrlX), ctrlS(KeyCtrlS), ctrlD(KeyCtrlD);
  const Case cases[] = {
      {{up}, 5, 1, 8, 10},
      {{ctrlE}, 5, 1, 8, 10},
      {{left, ctrlS}, 5, 1, 8, 10},
      {{down}, 6, 1, 9, 10},
      {{ctrlX, ctrlX}, 7, 1, 10, 10},
      {{right}, 5, 2, 8, 16},
      {{ctrlD, ctrlD, ctrlD, ctrlD}, 5, 5, 8, 40},
      {Repeat(KeyRight, 12), 5, 8, 8, 58},
      {{down, right, up, ctrlS, ctrlX}, 6, 1, 9, 10},
  };
  for (const Case& c : cases) {
    TableHarness h;
    h.Open(63);
    EXPECT_EQ(Browse(h, 63, c.keys), "");
    const ScreenDef& def = h.state.tables.Screen(63);
    EXPECT_EQ(def.cursorLine, c.line) << c.keys.size();
    EXPECT_EQ(def.cursorField, c.field) << c.keys.size();
    ExpectHighlightAt(h, c.row, c.column, 1);
    // Only the current field is inverted on the cursor row.
    int inverted = 0;
    for (int col = 1; col <= 80; ++col)
      inverted += h.state.screen.CellAttribute(c.row, col) == 0x70;
    EXPECT_EQ(inverted, 1);
  }
}

TEST(BrowserTest, IntChannelScrollsByOneLineAtTheWindowEdges) {
  TableHarness h;
  h.Open(63);
  ScreenDef& def = h.state.tables.Screen(63);
  Browse(h, 63, Repeat(KeyDown, 15));
  EXPECT_EQ(def.firstLine, 1);
  ExpectHighlightAt(h, 23, 10, 1);

  Browse(h, 63, {std::string(KeyDown)});
  EXPECT_EQ(def.firstLine, 2);
  EXPECT_EQ(def.cursorLine, 21);
  EXPECT_EQ(Row(h.state, 8, 2, 7), Cp("║  1A║"));
  EXPECT_EQ(Row(h.state, 24, 2, 7), Cp("║  9A║"));
  EXPECT_EQ(Row(h.state, 4, 2, 15), Cp("╔[INT CHANNEL]"));  // the header stays
  ExpectHighlightAt(h, 23, 10, 1);

  // More moves than there are lines: from 21 the cursor stops at 62 after 41 of them, each
  // scrolling one line, so firstLine goes from 2 to 43.
  Browse(h, 63, Repeat(KeyDown, 60));
  EXPECT_EQ(def.cursorLine, 62);
  EXPECT_EQ(def.firstLine, 43);
  EXPECT_EQ(Row(h.state, 24, 2, 61),
            Cp("╚════╩═════╧═════╧═════╧═════╝╚════╩═════╧═════╧═════╧═════╝"));
  EXPECT_EQ(Row(h.state, 23, 2, 7), Cp("║    ║"));
  ExpectHighlightAt(h, 23, 10, 1);

  // Up to the first visible data row: no scroll; one more scrolls back one line.
  Browse(h, 63, Repeat(KeyUp, 15));
  EXPECT_EQ(def.firstLine, 43);
  ExpectHighlightAt(h, 8, 10, 1);
  Browse(h, 63, {std::string(KeyCtrlE)});
  EXPECT_EQ(def.firstLine, 42);
  ExpectHighlightAt(h, 8, 10, 1);
  EXPECT_EQ(Row(h.state, 8, 2, 7), Cp("║ 21A║"));
}

TEST(BrowserTest, ShortTablesNeverScroll) {
  for (int code : {61, 62, 69}) {
    TableHarness h;
    h.Open(code);
    // Twenty moves have to reach the last row, so only tables of up to 21 rows belong in this
    // list.
    Browse(h, code, Repeat(KeyDown, 20));
    const ScreenDef& def = h.state.tables.Screen(code);
    EXPECT_EQ(def.firstLine, 1) << code;
    EXPECT_EQ(def.cursorLine, def.headerLines + def.rowCount) << code;
  }
}

TEST(BrowserTest, EscOpensTheBarAndOtherExtendedKeysReturn) {
  TableHarness h;
  h.Open(61);
  EXPECT_EQ(Browse(h, 61, {std::string(KeyEsc)}), KeyEsc);
  // The 00 is added by Esc; the keys below must return with the path as Browse set it.
  EXPECT_EQ(h.state.menuPath, "6100");
  for (const std::string& key : {FunctionKey(1), std::string(KeyPageDown), std::string(KeyHome),
                                 std::string(KeyInsert), std::string("\0\x0F", 2)}) {
    EXPECT_EQ(Browse(h, 61, {key}), key);
    EXPECT_EQ(h.state.menuPath, "61");
  }
}

TEST(BrowserTest, UsaScreenKeepsItsOwnCursor) {
  TableHarness h;
  h.Open(63);
  Browse(h, 63, Join({Repeat(KeyDown, 3), Repeat(KeyRight, 2), {std::string(KeyEsc)}}));
  h.Open(64);
  Browse(h, 64, {std::string(KeyDown), std::string(KeyEsc)});
  EXPECT_EQ(h.state.tables.Screen(63).cursorLine, 8);
  EXPECT_EQ(h.state.tables.Screen(63).cursorField, 3);
  EXPECT_EQ(h.state.tables.Screen(64).cursorLine, 6);
  EXPECT_EQ(h.state.tables.Screen(64).cursorField, 1);
  h.Open(63);
  Browse(h, 63, {});
  ExpectHighlightAt(h, 11, 22, 1);
}

// Each case starts from the zero image with one byte preset, moves to a cell and types.
TEST(FlagEditTest, WritesExactlyTheRightBit) {
  struct Case {
    const char* what;
    int code;
    // Counted from the first field. In tables 63 to 66, moves 0 to 3 right are inhibit, lock-out,
    // low power and DUP of the left half, and 4 to 7 the same for the right half.
    int down, right;
    std::vector<std::string> typed;
    int address;
    // Inhibit, lock-out, low power and DUP are the bits 8, 4, 2 and 1. The USA cases use the same
    // bits four places higher, so their lock-out is 0x40 and must leave a 0x04 in the same byte
    // alone.
    int before, after;
  };
  // Addresses follow the rows: WX 1 is at 0x122, so WX 10, nine rows down, is at 0x12B. FREE F1 at
  // 0x10A plus 23 rows is P9 at 0x121, and 24 before that is 0x109, the byte just ahead of F1.
  const Case cases[] = {
      {"INT ch1 lock-out Space", 63, 0, 1, {" "}, 0x22, 0x00, 0x04},
      {"USA ch1 lock-out Space", 64, 0, 1, {" "}, 0x22, 0x00, 0x40},
      {"USA leaves the INT nibble", 64, 0, 1, {" "}, 0x22, 0x04, 0x44},
      {"INT ch1 inhibit i", 63, 0, 0, {"i"}, 0x22, 0x00, 0x08},
      {"INT inhibit I twice stays", 63, 0, 0, {"I", "I"}, 0x22, 0x00, 0x08},
      {"inhibit x changes nothing", 63, 0, 0, {"x"}, 0x22, 0x00, 0x00},
      {"inhibit Backspace toggles off", 63, 0, 0, {"\x08"}, 0x22, 0x08, 0x00},
      {"inhibit Enter keeps", 63, 0, 0, {"\r"}, 0x22, 0x08, 0x08},
      {"inhibit Tab changes nothing", 63, 0, 0, {"\t"}, 0x22, 0x08, 0x08},
      {"DUP Enter on D keeps it clear", 63, 0, 3, {"\r"}, 0x22, 0x00, 0x00},
      {"DUP Space sets the bit", 63, 0, 3, {" "}, 0x22, 0x00, 0x01},
      {"DUP d clears it", 63, 0, 3, {"d"}, 0x22, 0x01, 0x00},
      {"USA DUP Space", 64, 0, 3, {" "}, 0x22, 0x00, 0x10},
      {"INT low power p", 63, 0, 2, {"p"}, 0x22, 0x00, 0x02},
      {"INT ch60 inhibit", 63, 0, 4, {"i"}, 0x98, 0x00, 0x08},
      {"INT ch88A lock-out", 63, 57, 5, {"l"}, 0xD1, 0x00, 0x04},
      {"PRV ch29 low power", 65, 0, 2, {" "}, 0x5A, 0x00, 0x02},
      {"PRV ch0 inhibit", 65, 58, 4, {" "}, 0x20, 0x00, 0x08},
      {"USA PRV ch0A lock-out", 66, 59, 5, {" "}, 0x21, 0x00, 0x40},
      {"PRV ch116A low power", 65, 55, 6, {" "}, 0x121 - 24, 0x00, 0x02},
      {"INT FREE F1 inhibit", 67, 0, 0, {" "}, 0x10A, 0x00, 0x08},
      {"USA FREE P9 low power", 68, 23, 2, {"P"}, 0x121, 0x00, 0x20},
      {"WX 10 inhibit", 62, 9, 0, {"i"}, 0x12B, 0x00, 0x08},
      {"WX 10 lock-out", 62, 9, 1, {" "}, 0x12B, 0x00, 0x04},
      {"WX 1 lock-out off", 62, 0, 1, {"\x08"}, 0x122, 0xF4, 0xF0},
  };
  for (const Case& c : cases) {
    TableHarness h;
    h.state.image.WriteByte(c.address, c.before);
    // Copied after the preset and before Open, so a write made merely by opening the table would
    // be caught too.
    const MemoryImage before = h.state.image;
    h.Open(c.code);
    Browse(h, c.code, Join({Repeat(KeyDown, c.down), Repeat(KeyRight, c.right), c.typed}));
    EXPECT_EQ(h.state.image.ReadByte(c.address), c.after) << c.what;
    MemoryImage expected = before;
    expected.WriteByte(c.address, c.after);
    EXPECT_TRUE(h.state.image.Raw() == expected.Raw()) << c.what << ": another byte changed";
  }
}

TEST(FlagEditTest, TheCellShowsTheNewValueAndStaysHighlighted) {
  TableHarness h;
  h.Open(64);
  Browse(h, 64, {" "});
  EXPECT_EQ(ScreenLine(h.state, 5).substr(0, 12), Cp("║  1 ║  I  │"));
  EXPECT_EQ(Row(h.state, 8, 2, 13), Cp("║  1 ║  I  │"));
  ExpectHighlightAt(h, 8, 10, 1);
  EXPECT_FALSE(h.state.screen.CursorVisible());
  Browse(h, 64, {" "});
  EXPECT_EQ(Row(h.state, 8, 2, 13), Cp("║  1 ║     │"));
}

TEST(FlagEditTest, NotApplicableCellsIgnoreEveryKey) {
  struct Case {
    int code, down, right;
  };
  const Case cases[] = {
      {63, 1, 3},                // 1A has no duplex
      {63, 56, 0},               // no channel under 28A on the left
      {63, 57, 2}, {65, 56, 4},  // right half rows 56, 57, 60, 61 of the private table
      {65, 61, 7}, {65, 59, 7},  // 0A: no duplex
  };
  for (const Case& c : cases) {
    TableHarness h;
    const MemoryImage before = h.state.image;
    h.Open(c.code);
    Browse(h, c.code,
           Join({Repeat(KeyDown, c.down),
                 Repeat(KeyRight, c.right),
                 {" ", "i", "\r", "\x08", "d", "l", "p"}}));
    EXPECT_TRUE(h.state.image.Raw() == before.Raw()) << c.code << " " << c.down << " " << c.right;
    const ScreenDef& def = h.state.tables.Screen(c.code);
    const FieldDef& f = h.state.tables.Fields(c.code)[static_cast<size_t>(def.cursorField - 1)];
    // The dash proves that the moves ended on a cell that does not apply; wrong moves could leave
    // the image unchanged by chance.
    EXPECT_EQ(ScreenLine(h.state, def.cursorLine).substr(static_cast<size_t>(f.column - 1), 1),
              "-");
  }
}

}  // namespace
}  // namespace sw7240

namespace sw7240 {
namespace {

// The channel decides which flags apply: on WX 1 the last two cells turn to dashes, so redrawing
// the channel cell alone would leave old text beside it.
TEST(MemoryChannelEditTest, AChannelEditRefreshesTheWholeRow) {
  TableHarness h;
  test::LoadCloneFixture(h.state.image, "pattern.qlx");
  h.Open(61);
  Browse(h, 61, {" "});
  EXPECT_EQ(Row(h.state, 8, 2, 36), Cp("║  0 ║ USA  16  │     │     │  D  ║"));
  Browse(h, 61, {" "});
  EXPECT_EQ(Row(h.state, 8, 2, 71),
            Cp("║  0 ║ WX    1  │     │  -  │  -  ║║ 16 ║       0  │     │     │  D  ║"));
  EXPECT_EQ(h.state.image.ReadByte(0x152) & 0xF0, 0x20);
  ExpectHighlightAt(h, 8, 9, 8);
  // The DUP cell of a WX channel cannot be edited.
  const int flags = h.state.image.ReadByte(0x152);
  Browse(h, 61, {std::string(KeyRight), std::string(KeyRight), std::string(KeyRight), " ", "d"});
  EXPECT_EQ(h.state.image.ReadByte(0x152), flags);
}

// The four bytes from 0x12C must sum to 255 modulo 256 after each edit: when three of them add up
// to 1, the check byte has to be 254.
TEST(MemoryChannelEditTest, ProtectedSlotsKeepTheirCheckByte) {
  TableHarness h;
  h.Open(61);
  // CH16: right half, row 12; its DUP flag, then its channel.
  Browse(h, 61, Join({Repeat(KeyDown, 12), Repeat(KeyRight, 7), {" "}}));
  const auto sum = [&h](int from) {
    int s = 0;
    for (int a = from; a < from + 4; ++a) s += h.state.image.ReadByte(a);
    return s % 256;
  };
  EXPECT_EQ(h.state.image.ReadByte(0x12E) & 1, 1);
  EXPECT_EQ(sum(0x12C), 255);
  Browse(h, 61, Join({Repeat(KeyLeft, 3), {" "}}));
  EXPECT_EQ(sum(0x12C), 255);
}

}  // namespace
}  // namespace sw7240

namespace sw7240 {
namespace {

// Typed entries through the real line editor: long typing, stray keys and Esc mid-edit.
TEST(TypedEntryTest, BadInputIsDroppedAndTheStoredValueShownAgain) {
  struct Case {
    const char* what;
    std::vector<std::string> typed;
    int want;  // SCRAMBLER CODE at 0x1CB, starting from 5
  };
  // The entry takes three characters: a 1 and thirty zeros are cut to 100. Values above 127 are
  // refused, and Esc drops what was typed, so both leave 5. Keys that are no digits are ignored,
  // so 1, F1, Up, x, 2 gives 12.
  const Case cases[] = {
      {"127 accepted", {"1", "2", "7", "\r"}, 127},
      {"128 refused", {"1", "2", "8", "\r"}, 5},
      {"long typing, then Esc", Join({Repeat("9", 40), {"\x1B"}}), 5},
      {"long typing then Enter", Join({{"1"}, Repeat("0", 30), {"\r"}}), 100},
      {"Esc mid-edit", {"1", "2", "\x1B"}, 5},
      {"stray keys inside the entry",
       {"1", FunctionKey(1), std::string(KeyUp), "x", "2", "\r"},
       12},
      {"a letter does not start the entry", {"q"}, 5},
  };
  for (const Case& c : cases) {
    TableHarness h;
    h.state.image.WriteByte(0x1CB, 5);
    h.Open(69);
    Browse(h, 69, Join({Repeat(KeyDown, 10), {std::string(KeyRight)}, c.typed}));
    EXPECT_EQ(h.state.image.ReadByte(0x1CB), c.want) << c.what;
    const std::string shown = std::to_string(c.want);
    // The value is right-aligned in columns 54 to 63, so 127 has seven spaces before it and 5 has
    // nine.
    EXPECT_EQ(Row(h.state, 17, 54, 63), std::string(10 - shown.size(), ' ') + shown) << c.what;
  }
}

}  // namespace
}  // namespace sw7240
