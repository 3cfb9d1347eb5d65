// SPDX-License-Identifier: GPL-3.0-or-later
#include "tables/table_view.h"

#include <gtest/gtest.h>

#include "table_fixture.h"
#include "ui/cells.h"

namespace sw7240 {
namespace {

using test::Cp;
using test::Row;
using test::TableHarness;

// The tests take table screens through building, filling and drawing, and compare the result with
// pictures written row by row. TableHarness::Open runs these steps in order and reads the memory
// image while filling, so a test loads its image first. Where only the lines matter, or lie below
// the window, the build and fill steps are called directly and ScreenLine is read instead of the
// screen. The remaining tests pin the scroll arithmetic, the joining of frozen and scrolled
// columns, the splitting of attributes and the highlight, whose last span is kept in the state.
struct GoldenRow {
  int row;  // screen row
  const char* text;
};

// The length of the expected text decides how many columns are compared, starting at the window's
// left edge. A short text therefore checks only the start of a row and says nothing about what
// follows it.
void ExpectRows(const ProgramState& state, int code, const std::vector<GoldenRow>& rows) {
  const ScreenDef& def = state.tables.Screen(code);
  for (const GoldenRow& g : rows) {
    const std::string want = Cp(g.text);
    EXPECT_EQ(
        Row(state, g.row, def.windowColumn, def.windowColumn + static_cast<int>(want.size()) - 1),
        want)
        << "screen " << code << ", row " << g.row;
  }
}

// Row 24 still shows a channel and no bottom frame, because the table goes on below. The window
// covers screen rows 4 to 4 + 20 = 24, one row more than its depth of 20; in a table that fits,
// this extra row holds the bottom frame.
TEST(TableGoldenTest, IntChannelWindowOfTheZeroImage) {
  TableHarness h;
  h.Open(63);
  ExpectRows(h.state, 63,
             {
                 {4, "╔[INT CHANNEL]═══╤═════╤═════╗╔════╦═════╤═════╤═════╤═════╗"},
                 {5, "║CH  ║CH   │LOCK-│LOW  │DUP  ║║CH  ║CH   │LOCK-│LOW  │DUP  ║"},
                 {6, "║ No.║ INH │  OUT│ PWR │     ║║ No.║ INH │  OUT│ PWR │     ║"},
                 {7, "╠════╬═════╪═════╪═════╪═════╣╠════╬═════╪═════╪═════╪═════╣"},
                 {8, "║  1 ║     │     │     │  D  ║║ 60 ║     │     │     │  D  ║"},
                 {9, "║  1A║     │     │     │  -  ║║ 60A║     │     │     │  -  ║"},
                 {10, "║  2 ║     │     │     │  D  ║║ 61 ║     │     │     │  D  ║"},
                 {11, "║  2A║     │     │     │  -  ║║ 61A║     │     │     │  -  ║"},
                 {12, "║  3 ║     │     │     │  D  ║║ 62 ║     │     │     │  D  ║"},
                 {13, "║  3A║     │     │     │  -  ║║ 62A║     │     │     │  -  ║"},
                 {14, "║  4 ║     │     │     │  D  ║║ 63 ║     │     │     │  D  ║"},
                 {15, "║  4A║     │     │     │  -  ║║ 63A║     │     │     │  -  ║"},
                 {16, "║  5 ║     │     │     │  D  ║║ 64 ║     │     │     │  D  ║"},
                 {17, "║  5A║     │     │     │  -  ║║ 64A║     │     │     │  -  ║"},
                 {18, "║  6 ║     │     │     │  D  ║║ 65 ║     │     │     │  D  ║"},
                 {19, "║  6A║     │     │     │  -  ║║ 65A║     │     │     │  -  ║"},
                 {20, "║  7 ║     │     │     │  D  ║║ 66 ║     │     │     │  D  ║"},
                 {21, "║  7A║     │     │     │  -  ║║ 66A║     │     │     │  -  ║"},
                 {22, "║  8 ║     │     │     │  D  ║║ 67 ║     │     │     │  D  ║"},
                 {23, "║  8A║     │     │     │  -  ║║ 67A║     │     │     │  -  ║"},
                 {24, "║  9 ║     │     │     │  D  ║║ 68 ║     │     │     │  D  ║"},
             });
  // Nothing left or right of the window, nothing on the rows above it.
  EXPECT_EQ(Row(h.state, 8, 1, 1), " ");
  // The window starts at column 2 and is 60 wide, so it ends at column 61 and leaves 19 columns to
  // its right.
  EXPECT_EQ(Row(h.state, 8, 62, 80), std::string(19, ' '));
  EXPECT_EQ(Row(h.state, 3), std::string(80, ' '));
  // Frame and text in normal colours.
  for (int c = 2; c <= 61; ++c) ASSERT_EQ(h.state.screen.CellAttribute(8, c), 0x07) << c;
}

// The table has 4 header lines and 16 rows, so its bottom frame falls on row 4 + 4 + 16 = 24.
// Places in the right half without a channel show dashes in their value columns instead of values.
TEST(TableGoldenTest, MemoryChannelWindowOfTheZeroImage) {
  TableHarness h;
  h.Open(61);
  std::vector<GoldenRow> rows = {
      {4, "╔[MEMORY CHANNEL]═════╤═════╤═════╗╔════╦══════════╤═════╤═════╤═════╗"},
      {5, "║CH  ║ CHANNEL  │LOCK-│LOW  │DUP  ║║CH  ║ CHANNEL  │LOCK-│LOW  │DUP  ║"},
      {6, "║ No.║          │  OUT│ PWR │     ║║ No.║          │  OUT│ PWR │     ║"},
      {7, "╠════╬══════════╪═════╪═════╪═════╣╠════╬══════════╪═════╪═════╪═════╣"},
      {8, "║  0 ║       0  │     │     │  D  ║║ 16 ║       0  │     │     │  D  ║"},
      {15, "║  7 ║       0  │     │     │  D  ║║ 23 ║       0  │     │     │  D  ║"},
      {16, "║  8 ║       0  │     │     │  D  ║║    ║ -------- │  -  │  -  │  -  ║"},
      {18, "║ 10 ║       0  │     │     │  D  ║║    ║ -------- │  -  │  -  │  -  ║"},
      {19, "║ 11 ║       0  │     │     │  D  ║║CALL║       0  │  -  │     │  D  ║"},
      {20, "║ 12 ║       0  │     │     │  D  ║║CH16║       0  │  -  │     │  D  ║"},
      {21, "║ 13 ║       0  │     │     │  D  ║║DSCM║       0  │  -  │     │  D  ║"},
      {22, "║ 14 ║       0  │     │     │  D  ║║DSCS║       0  │  -  │     │  D  ║"},
      {23, "║ 15 ║       0  │     │     │  D  ║║    ║ -------- │  -  │  -  │  -  ║"},
      {24, "╚════╩══════════╧═════╧═════╧═════╝╚════╩══════════╧═════╧═════╧═════╝"},
  };
  ExpectRows(h.state, 61, rows);

  // A second harness keeps the zero image apart from the pattern. The records must be in the image
  // before Open, which fetches the cell texts.
  TableHarness p;
  test::LoadCloneFixture(p.state.image, "pattern.qlx");
  p.Open(61);
  ExpectRows(p.state, 61,
             {
                 {8, "║  0 ║ INT  16  │     │     │  D  ║║ 16 ║       0  │     │     │  D  ║"},
                 {9, "║  1 ║ USA  70  │  L  │  P  │  D  ║║ 17 ║       0  │     │     │  D  ║"},
             });
}

// This table has three header lines, so its first row appears on screen row 7, not on 8 as in the
// channel tables.
TEST(TableGoldenTest, CommonWindowBothImages) {
  TableHarness h;
  h.Open(69);
  ExpectRows(h.state, 69,
             {
                 {4, "╔[COMMON]═════════╤════════════╗╔═════════════════╤════════════╗"},
                 {5, "║ TITLE           │            ║║ TITLE           │            ║"},
                 {6, "╠═════════════════╪════════════╣╠═════════════════╪════════════╣"},
                 {7, "║ T.O.T.          │        OFF ║║ SCAN SELECT     │  ENABLE    ║"},
                 {8, "║ U TIME DIFFER   │       0:00 ║║ SCAN MODE       │  NORMAL    ║"},
                 {9, "║ HAILER          │  ENABLE    ║║ DUAL/TRI SELECT │  ENABLE    ║"},
                 {10, "║ HAILER LEVEL    │          1 ║║ DUAL/TRI MODE   │  DUALWATCH ║"},
                 {11, "║ INTERCOM        │  ENABLE    ║║ DSC ID          │  OFF       ║"},
                 {12, "║ INTERCOM LEVEL  │          1 ║║ DSC TX on DUPch │  ACCEPT    ║"},
                 {13, "║ AUTO FOG HORN   │  ENABLE    ║║ ATIS ID         │  OFF       ║"},
                 {14, "║ A.FOG PATTERN   │          1 ║║ ATIS INTERVAL   │          0 ║"},
                 {15, "║ A.FOG FREQ.     │        200 ║║ TX without ATIS │  INHIBIT   ║"},
                 {16, "║ INT.SPEAKER     │  ON        ║║ PRV.OVER_WR     │  ENABLE    ║"},
                 {17, "║ BEEP            │  OFF       ║║ SCRAMBLER CODE  │          0 ║"},
                 {18, "║ LCD BACKLIGHT   │        OFF ║║ --------------- │ ---------- ║"},
                 {19, "║ LCD CONTRAST    │          1 ║║ --------------- │ ---------- ║"},
                 {20, "╚═════════════════╧════════════╝╚═════════════════╧════════════╝"},
             });
  // Row 20 carries the bottom frame; the row under it must stay blank over the full window width
  // of 64, columns 2 to 65.
  EXPECT_EQ(Row(h.state, 21, 2, 65), std::string(64, ' '));

  TableHarness p;
  test::LoadCloneFixture(p.state.image, "pattern.qlx");
  p.Open(69);
  ExpectRows(p.state, 69,
             {
                 {7, "║ T.O.T.          │        120 ║║ SCAN SELECT     │  ENABLE    ║"},
                 {8, "║ U TIME DIFFER   │      -5:30 ║║ SCAN MODE       │  NORMAL    ║"},
             });
}

TEST(TableGoldenTest, FreeFrequenciesAtTheBottomOfTheFreeTable) {
  TableHarness h;
  test::LoadCloneFixture(h.state.image, "pattern.qlx");
  BuildScreenLines(h.state, 68);
  FillScreenLines(h.state, 68);
  EXPECT_EQ(ScreenLine(h.state, 4 + 18).substr(0, 46),
            Cp("║ P3 ║     │     │     │ -------- │ -------- ║"));
  EXPECT_EQ(ScreenLine(h.state, 4 + 19).substr(0, 46),
            Cp("║ P4 ║     │     │     │ 156.0250 │ 156.0250 ║"));
  // A frequency of zero is printed as 0.0000, right-aligned to eight characters. It is not the
  // same as the dashes of P3, which mark a row without a frequency setting.
  EXPECT_EQ(ScreenLine(h.state, 4 + 20).substr(0, 46),
            Cp("║ P5 ║     │     │     │  21.8000 │   0.0000 ║"));
  EXPECT_EQ(ScreenLine(h.state, 4 + 24).substr(0, 46),
            Cp("║ P9 ║     │     │  P  │  21.8000 │   0.0000 ║"));
}

// The window is 60 columns wide but the table only 18, and its ten rows end in a bottom frame on
// row 18, so the checks also cover the blank area beside and under it.
TEST(TableGoldenTest, WxChannelWindowBothImages) {
  TableHarness h;
  h.Open(62);
  const std::vector<GoldenRow> frame = {{4, "╔[WX CHANNEL]════╗"},
                                        {5, "║CH  ║CH   │LOCK-║"},
                                        {6, "║ No.║ INH │  OUT║"},
                                        {7, "╠════╬═════╪═════╣"},
                                        {18, "╚════╩═════╧═════╝"}};
  ExpectRows(h.state, 62, frame);
  // The two trailing blanks belong to the check: they lie right of the closing frame at column 18.
  ExpectRows(h.state, 62, {{8, "║  1 ║     │     ║  "}, {17, "║ 10 ║     │     ║  "}});
  EXPECT_EQ(Row(h.state, 19, 2, 61), std::string(60, ' '));

  // The same harness is opened twice. The second Open has to rebuild, refill and redraw, so that
  // the zero-image text is replaced while the frame stays as before.
  test::LoadCloneFixture(h.state.image, "pattern.qlx");
  h.Open(62);
  ExpectRows(h.state, 62, frame);
  ExpectRows(h.state, 62,
             {{8, "║  1 ║  I  │     ║"}, {9, "║  2 ║     │     ║"}, {17, "║ 10 ║     │  L  ║"}});
}

// INT and USA screens use the same rows and fields but show different flags: INT channel 1 has I,
// L and P set, while on the USA screen these appear on 1A. Reading the wrong plan would therefore
// fail on rows 8 and 9.
TEST(TableGoldenTest, ChannelScreensOfThePatternImage) {
  struct Case {
    int code;
    std::vector<GoldenRow> rows;
  };
  const Case cases[] = {
      {63,
       {{8, "║  1 ║  I  │  L  │  P  │     ║║ 60 ║  I  │     │  P  │  D  ║"},
        {9, "║  1A║     │     │     │  -  ║║ 60A║     │     │     │  -  ║"},
        {10, "║  2 ║     │     │     │     ║║ 61 ║     │     │     │  D  ║"}}},
      {64,
       {{4, "╔[USA CHANNEL]═══╤═════╤═════╗╔════╦═════╤═════╤═════╤═════╗"},
        {8, "║  1 ║     │     │     │  D  ║║ 60 ║     │  L  │     │     ║"},
        {9, "║  1A║  I  │  L  │  P  │  -  ║║ 60A║     │     │     │  -  ║"},
        {10, "║  2 ║     │     │     │  D  ║║ 61 ║     │     │     │  D  ║"}}},
      {65,
       {{4, "╔[INT PRIVATE CHANNEL]═╤═════╗╔════╦═════╤═════╤═════╤═════╗"},
        {8, "║ 29 ║     │     │  P  │  D  ║║ 89 ║     │     │     │  D  ║"},
        {9, "║ 29A║     │     │     │  -  ║║ 89A║     │     │     │  -  ║"}}},
      {66,
       {{4, "╔[USA PRIVATE CHANNEL]═╤═════╗╔════╦═════╤═════╤═════╤═════╗"},
        {8, "║ 29 ║     │     │  P  │  D  ║║ 89 ║     │     │     │  D  ║"}}},
      {67,
       {{4, "╔[INT FREE CHANNEL]════╤══════════╤══════════╗"},
        {5, "║CH  ║CH   │LOCK-│LOW  │ RX FREQ. │ TX FREQ. ║"},
        {6, "║ No.║ INH │  OUT│ PWR │    [MHz] │    [MHz] ║"},
        {7, "╠════╬═════╪═════╪═════╪══════════╪══════════╣"},
        {8, "║ F1 ║  I  │  L  │     │ -------- │ -------- ║"},
        {9, "║ F2 ║     │     │     │ -------- │ -------- ║"},
        {24, "║ P2 ║     │     │     │ -------- │ -------- ║"}}},
      {68,
       {{4, "╔[USA FREE CHANNEL]════╤══════════╤══════════╗"},
        {8, "║ F1 ║     │     │     │ -------- │ -------- ║"}}},
  };
  for (const Case& c : cases) {
    // A fresh harness per case keeps one screen's lines, positions and drawn cells out of the
    // next.
    TableHarness h;
    test::LoadCloneFixture(h.state.image, "pattern.qlx");
    h.Open(c.code);
    ExpectRows(h.state, c.code, c.rows);
  }
}

TEST(TableGoldenTest, AsciiFramesOnAConsoleWithoutColour) {
  // The flag has to be given at construction, since the harness loads the screens there and the
  // frames are converted as they are read.
  TableHarness h(false);
  ASSERT_FALSE(h.state.colorDisplay);
  h.Open(64);
  EXPECT_EQ(Row(h.state, 4, 2, 61), "+[USA CHANNEL]---+-----+-----++----+-----+-----+-----+-----+");
  EXPECT_EQ(Row(h.state, 8, 2, 61), "|  1 |     |     |     |  D  || 60 |     |     |     |  D  |");
}

// The count is header lines plus rows plus the bottom frame: 3 + 13 + 1 = 17. No fill step runs
// here, so the value columns are still blank.
TEST(ScreenLinesTest, CommonTableHasSeventeenLinesAndRowOneOnLineFour) {
  TableHarness h;
  BuildScreenLines(h.state, 69);
  ASSERT_EQ(ScreenLineCount(h.state), 17);
  EXPECT_EQ(ScreenLine(h.state, 4).substr(0, 64),
            Cp("║ T.O.T.          │            ║║ SCAN SELECT     │            ║"));
  EXPECT_EQ(ScreenLine(h.state, 17).substr(0, 64),
            Cp("╚═════════════════╧════════════╝╚═════════════════╧════════════╝"));
  for (int i = 1; i <= 17; ++i) EXPECT_EQ(ScreenLine(h.state, i).size(), 80u);
  // Out of range: blanks, never a read past the end.
  EXPECT_EQ(ScreenLine(h.state, 0), std::string(80, ' '));
  // Line numbers start at 1 and end at the line count. Both neighbours of that range, 0 and 18,
  // give a blank line of the usual width, so callers can ask for them without a check of their
  // own.
  EXPECT_EQ(ScreenLine(h.state, 18), std::string(80, ' '));
}

// A row text replaces the blank row only over its own length. This one covers at most columns 1 to
// 11, so the frames at 12 and 18 can come only from the blank row.
TEST(ScreenLinesTest, RowTextChangesOnlyItsCharactersWithoutTrailingBlanks) {
  TableHarness h;
  // The index is the definition number less one: screen 62 has definition 2.
  RowTexts& rows = h.state.tables.rowTexts[1];  // WX
  rows[0] = Cp("║ XY ║  ") + "   ";
  BuildScreenLines(h.state, 62);
  EXPECT_EQ(ScreenLine(h.state, 5).substr(0, 18), Cp("║ XY ║     │     ║"));
}

TEST(ScreenLinesTest, FillAsksTheCodecForEveryCell) {
  TableHarness h;
  test::LoadCloneFixture(h.state.image, "pattern.qlx");
  BuildScreenLines(h.state, 65);
  FillScreenLines(h.state, 65);
  // Four header lines, 62 rows and the bottom frame make 67.
  ASSERT_EQ(ScreenLineCount(h.state), 67);
  // Channel 0 and 0A sit at the bottom of the right half.
  EXPECT_EQ(ScreenLine(h.state, 4 + 59).substr(0, 60),
            Cp("║ 58 ║     │     │     │  D  ║║  0 ║  I  │     │     │  D  ║"));
  EXPECT_EQ(ScreenLine(h.state, 4 + 60).substr(0, 60),
            Cp("║ 58A║     │     │     │  -  ║║  0A║     │  L  │     │  -  ║"));
  // The right half ends before the left one: beside 59A there is no channel, so its four value
  // cells hold dashes.
  EXPECT_EQ(ScreenLine(h.state, 4 + 62).substr(0, 60),
            Cp("║ 59A║     │     │     │  -  ║║    ║  -  │  -  │  -  │  -  ║"));
}

// The result is the number of lines to add to firstLine, and zero while the cursor is between
// firstLine + headerLines and firstLine + windowDepth - 1. Header lines stay in place, which is
// why they count at the top.
TEST(ScrollDeltaTest, VerticalKeepsTheCursorInsideTheWindow) {
  TableHarness h;
  // A copy, so that the positions set in the loop do not reach the harness's own screen.
  ScreenDef def = h.state.tables.Screen(63);
  struct Case {
    int firstLine, cursorLine, delta;
  };
  const Case cases[] = {
      {1, 5, 0},   {1, 20, 0},   {1, 21, 1},  {2, 5, -1},
      {10, 14, 0}, {10, 13, -1}, {43, 62, 0}, {1, 62, 42},
  };
  for (const Case& c : cases) {
    def.firstLine = c.firstLine;
    def.cursorLine = c.cursorLine;
    EXPECT_EQ(VerticalScrollDelta(def), c.delta) << c.firstLine << " " << c.cursorLine;
  }
}

TEST(ScrollDeltaTest, HorizontalBringsTheStopsIntoView) {
  // A narrow window over the Memory channel table scrolls sideways.
  TableHarness h;
  ScreenDef def = h.state.tables.Screen(61);
  const std::vector<FieldDef>& fields = h.state.tables.Fields(61);
  // The stored width of 70 shows the whole table. At 30 the fields on the right fall outside,
  // which gives the arithmetic something to do.
  def.windowWidth = 30;
  struct Case {
    int firstColumn, cursorField, delta;
  };
  // The right stop may not exceed firstColumn + windowWidth: for field 4 that is 36 - (1 + 30) =
  // 5. The left stop may not be less than firstColumn + frozenWidth - 1: for field 1 at
  // firstColumn 6 that is 6 - (6 + 6 - 1) = -5, and at 20 it is 6 - 25 = -19.
  const Case cases[] = {
      {1, 1, 0},  {1, 4, 5},                 // right stop 36 must be left of the window's end
      {6, 4, 0},  {6, 1, -5}, {20, 1, -19},  // left stop 6 back on the last frozen column
      {1, 99, 0},                            // a field index outside the table changes nothing
  };
  for (const Case& c : cases) {
    def.firstColumn = c.firstColumn;
    def.cursorField = c.cursorField;
    EXPECT_EQ(HorizontalScrollDelta(def, fields), c.delta) << c.firstColumn << " " << c.cursorField;
  }
  // With the stored windows every table fits: never a sideways scroll.
  for (int code = 61; code <= 69; ++code) {
    ScreenDef stored = h.state.tables.Screen(code);
    for (int f = 1; f <= stored.fieldCount; ++f) {
      stored.cursorField = f;
      EXPECT_EQ(HorizontalScrollDelta(stored, h.state.tables.Fields(code)), 0) << code << " " << f;
    }
  }
}

// The first frozenWidth characters stay put and the rest of the window starts at character
// firstColumn + frozenWidth. With 4 + 3 = 7 the scrolled part begins at G.
TEST(ScrollDeltaTest, VisibleLineJoinsFrozenAndScrolledParts) {
  ScreenDef def;
  def.frozenWidth = 3;
  def.windowWidth = 6;
  def.firstColumn = 4;
  EXPECT_EQ(VisibleLine(def, "ABCDEFGHIJ"), "ABCGHI");
  def.firstColumn = 7;
  // The scrolled part now starts at character 10, the last one, and blanks fill the window up to
  // its width of 6.
  EXPECT_EQ(VisibleLine(def, "ABCDEFGHIJ"), "ABCJ  ");
}

TEST(ColourSplitTest, AlwaysNibbleBitsAndBlink) {
  struct Case {
    uint8_t attribute;
    int foreground, background;
  };
  // The low nibble is the foreground and bits 4 to 6 are the background. Bit 7 adds 16 to the
  // foreground and is left out of the background: 0x87 gives 7 + 16 = 23 on 0, and 0xF0 gives 0 +
  // 16 = 16 on 7.
  const Case cases[] = {
      {0x07, 7, 0},  {0x70, 0, 7},  {0x0F, 15, 0}, {0x7F, 15, 7},
      {0x87, 23, 0}, {0xF0, 16, 7}, {0x1E, 14, 1},
  };
  for (const Case& c : cases) {
    const DrawingColour colour = SplitAttribute(c.attribute);
    EXPECT_EQ(colour.foreground, c.foreground) << int{c.attribute};
    EXPECT_EQ(colour.background, c.background) << int{c.attribute};
  }
}

TEST(InvertCellsTest, SwapsTheSpanAndRestoresIt) {
  for (bool color : {true, false}) {
    TableHarness h(color);
    h.Open(61);
    VirtualScreen& screen = h.state.screen;
    // The cursor is placed away from the span, so the checks below notice if inverting leaves it
    // on the last cell it touched.
    screen.MoveCursor(2, 3);
    screen.SetColor(7, 0);
    // The arguments are variables because InvertCells writes to them: when it repeats a span it
    // hands back the values it used.
    int row = 8, column = 9, width = 8;
    InvertCells(h.state, row, column, width);
    for (int c = 9; c <= 16; ++c) EXPECT_EQ(screen.CellAttribute(8, c), 0x70) << color << " " << c;
    // The span is 9 to 9 + 8 - 1 = 16, so column 17 is the first cell that must keep its colour.
    EXPECT_EQ(screen.CellAttribute(8, 17), 0x07);
    EXPECT_EQ(screen.CursorRow(), 2);
    EXPECT_EQ(screen.CursorColumn(), 3);
    EXPECT_EQ(screen.Foreground(), 7);
    EXPECT_EQ(screen.Background(), 0);
    // Width 0 repeats the last span: the highlight goes away, on either console.
    int r0 = 0, c0 = 0, w0 = 0;
    InvertCells(h.state, r0, c0, w0);
    EXPECT_EQ(r0, 8);
    EXPECT_EQ(w0, 8);
    for (int c = 9; c <= 16; ++c) EXPECT_EQ(screen.CellAttribute(8, c), 0x07) << color << " " << c;
    // The drawing colours are now 0 on 7, the colour the cells had before this second swap, and
    // not the 7 on 0 in force before the call. Code that draws afterwards has to set its own
    // colours.
    EXPECT_EQ(screen.Foreground(), 0);
    EXPECT_EQ(screen.Background(), 7);
  }
}

TEST(InvertCellsTest, SpansOffTheScreenAreCut) {
  TableHarness h;
  int row = 5, column = 78, width = 10;
  // Ten cells from column 78 would run to 87. Those up to column 80 are inverted and the rest are
  // dropped, not carried over to the start of row 6.
  InvertCells(h.state, row, column, width);
  EXPECT_EQ(h.state.screen.CellAttribute(5, 80), 0x70);
  EXPECT_EQ(h.state.screen.CellAttribute(6, 1), 0x07);
  int badRow = 30, badColumn = 1, one = 1;
  InvertCells(h.state, badRow, badColumn, one);  // nothing to swap, nothing breaks
  // The span is remembered even though its row is off the screen, so a later call with width 0
  // would repeat this one.
  EXPECT_EQ(h.state.tables.lastHighlight.row, 30);
}

TEST(InvertCellsTest, TakeCellColourCopiesTheCell) {
  TableHarness h;
  int row = 8, column = 9, width = 1;
  InvertCells(h.state, row, column, width);
  h.state.screen.SetColor(7, 0);
  // Besides setting the drawing colours, the call moves the cursor to the cell. The inverted cell
  // holds 0x70, so the colours set just before, 7 on 0, must turn into 0 on 7.
  TakeCellColour(h.state, 8, 9);
  EXPECT_EQ(h.state.screen.Foreground(), 0);
  EXPECT_EQ(h.state.screen.Background(), 7);
  EXPECT_EQ(h.state.screen.CursorRow(), 8);
  EXPECT_EQ(h.state.screen.CursorColumn(), 9);
}

}  // namespace
}  // namespace sw7240
