// SPDX-License-Identifier: GPL-3.0-or-later
#include "tables/screen_def.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/definition_data.h"
#include "table_fixture.h"

namespace sw7240 {
namespace {

using test::Cp;

// The tests parse the built-in screens table into a TableSet and compare the result with values
// written down here, so a changed record or parser shows up as a named difference. One group runs
// CheckScreenDef on the stored definitions and on columns damaged by hand; the others pin the
// numbers, fields, row texts and frames that drawing starts from. Expected box-drawing text is
// written in UTF-8 and passes through Cp, which leaves one byte per screen column, so size() and
// substr() count columns. No set is shared between tests.
TEST(ScreenDefinitionsTest, NineScreensAreWellFormed) {
  const TableSet set = ReadTableSet(DefinitionTableText("screens"), true);
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) {
    EXPECT_EQ(CheckScreenDef(set.Screen(code), set.Fields(code), set.Columns(code)),
              std::vector<std::string>{})
        << "screen " << code;
  }
}

// The column line must give every field a value column of its own, begin with a column that
// names the rows and keep the columns apart.
TEST(ScreenDefinitionsTest, ColumnsThatBreakTheRules) {
  const TableSet set = ReadTableSet(DefinitionTableText("screens"), true);
  // Entry 0 names the rows, entry 1 shows field 0 and entry 2 shows field 1. Each bad list below
  // is this accepted one with a single change.
  const std::vector<TableColumn> good = set.Columns(62);  // CH No., CH INH, LOCK-OUT
  struct Case {
    const char* what;
    std::vector<TableColumn> columns;
    const char* problem;
  };
  std::vector<TableColumn> noName(good.begin() + 1, good.end());
  std::vector<TableColumn> fieldTwice = good;
  // Field indexes count from 0, so LOCK-OUT now repeats the CH INH field and field 1 is left
  // without a column.
  fieldTwice[2].field = 0;
  std::vector<TableColumn> overlap = good;
  // Both ends of a column are inclusive. CH INH spans 7 to 11 and LOCK-OUT starts at 13, so ending
  // at 13 makes them share one character.
  overlap[1].last = overlap[2].first;
  std::vector<TableColumn> narrow = good;
  narrow[1].last = narrow[1].first;  // the CH INH field lies right of it
  const Case cases[] = {
      {"no naming column", noName, "no column names the rows"},
      {"one field twice", fieldTwice, "a field in no value column of its own"},
      {"overlapping columns", overlap, "columns overlap"},
      {"a field past its column", narrow, "field wider than its column"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> problems =
        CheckScreenDef(set.Screen(62), set.Fields(62), c.columns);
    // The message is searched for instead of comparing the whole list, so a broken column may
    // raise further problems without failing the case.
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end()) << c.what;
  }
}

TEST(ScreenDefinitionsTest, RecordsOfEveryScreen) {
  struct Case {
    int code;
    int definition, headerLines, frozenWidth, rowCount, windowDepth, windowWidth;
    const char* title;  // the top frame line up to its first frame joint
  };
  // The depth equals header lines plus rows where the whole table fits: 4 + 10 = 14 on screen 62,
  // 3 + 13 = 16 on screen 69. Screen 63 would need 62 lines and has 20, so it must scroll.
  const Case cases[] = {
      {61, 1, 4, 6, 16, 20, 70, "╔[MEMORY CHANNEL]═════╤"},
      {62, 2, 4, 6, 10, 14, 60, "╔[WX CHANNEL]════╗"},
      {63, 3, 4, 6, 58, 20, 60, "╔[INT CHANNEL]═══╤"},
      {64, 3, 4, 6, 58, 20, 60, "╔[USA CHANNEL]═══╤"},
      {65, 4, 4, 6, 62, 20, 60, "╔[INT PRIVATE CHANNEL]═╤"},
      {66, 4, 4, 6, 62, 20, 60, "╔[USA PRIVATE CHANNEL]═╤"},
      {67, 5, 4, 6, 24, 20, 60, "╔[INT FREE CHANNEL]════╤"},
      {68, 5, 4, 6, 24, 20, 60, "╔[USA FREE CHANNEL]════╤"},
      {69, 6, 3, 17, 13, 16, 64, "╔[COMMON]═════════╤"},
  };
  const TableSet set = ReadTableSet(DefinitionTableText("screens"), true);
  for (const Case& c : cases) {
    const ScreenDef& def = set.Screen(c.code);
    SCOPED_TRACE(c.code);
    EXPECT_EQ(def.definition, c.definition);
    EXPECT_EQ(def.headerLines, c.headerLines);
    EXPECT_EQ(def.frozenWidth, c.frozenWidth);
    EXPECT_EQ(def.rowCount, c.rowCount);
    EXPECT_EQ(def.windowDepth, c.windowDepth);
    EXPECT_EQ(def.windowWidth, c.windowWidth);
    EXPECT_EQ(def.windowRow, 4);
    EXPECT_EQ(def.windowColumn, 2);
    EXPECT_EQ(def.firstLine, 1);
    EXPECT_EQ(def.firstColumn, 1);
    EXPECT_EQ(def.cursorLine, c.headerLines + 1);
    EXPECT_EQ(def.cursorField, 1);
    const std::string title = Cp(c.title);
    EXPECT_EQ(def.frameLines[1].substr(0, title.size()), title);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(def.frameLines[i].size(), 80u);
    EXPECT_EQ(set.Rows(c.code).size(), static_cast<size_t>(c.rowCount));
  }
}

// In the left half the stops enclose a field together with its frames. On screen 62 the field at 9
// lies between frames at 6 and 12; its left stop is 6 and its right stop 13, one past the closing
// frame. Horizontal scrolling works from these stops.
TEST(ScreenDefinitionsTest, FieldsFromTheRunsCodesAndStops) {
  using F = FieldDef;
  struct Case {
    int code;
    std::vector<FieldDef> fields;  // column, width, leftStop, rightStop, fieldCode
  };
  // The field codes skip 5, so a code is no index into this list. It selects the value the codec
  // returns for a cell and has to be taken from the field.
  const std::vector<FieldDef> channelFields = {
      F{9, 1, 6, 13, 1},   F{15, 1, 12, 19, 2}, F{21, 1, 18, 25, 3}, F{27, 1, 24, 31, 4},
      F{39, 1, 30, 37, 6}, F{45, 1, 36, 43, 7}, F{51, 1, 42, 49, 8}, F{57, 1, 48, 55, 9}};
  const Case cases[] = {
      {61,
       {F{8, 8, 6, 18, 0}, F{20, 1, 17, 24, 2}, F{26, 1, 23, 30, 3}, F{32, 1, 29, 36, 4},
        F{43, 8, 35, 42, 5}, F{55, 1, 41, 53, 7}, F{61, 1, 52, 59, 8}, F{67, 1, 58, 65, 9}}},
      {62, {F{9, 1, 6, 13, 1}, F{15, 1, 12, 19, 2}}},
      {63, channelFields},
      {64, channelFields},
      {65, channelFields},
      {67,
       {F{9, 1, 6, 13, 1}, F{15, 1, 12, 19, 2}, F{21, 1, 18, 25, 3}, F{26, 8, 24, 36, 15},
        F{37, 8, 35, 47, 16}}},
      {69, {F{21, 10, 19, 33, 10}, F{53, 10, 32, 52, 20}}},
  };
  const TableSet set = ReadTableSet(DefinitionTableText("screens"), true);
  for (const Case& c : cases) {
    EXPECT_EQ(set.Fields(c.code), c.fields) << "screen " << c.code;
    // The count is held apart from the list, and loops that number the fields from 1 run up to it,
    // so the two must agree.
    EXPECT_EQ(set.Screen(c.code).fieldCount, static_cast<int>(c.fields.size()));
  }
}

TEST(ScreenDefinitionsTest, RowTextsAndTheBlankRowTemplate) {
  const TableSet set = ReadTableSet(DefinitionTableText("screens"), true);
  struct Case {
    int code;
    int row;  // 1-based
    const char* text;
  };
  const Case cases[] = {
      {61, 1, "║  0 ║          │     │     │     ║║ 16 ║"},
      // Stored without its closing quote: the same text up to the end of the record.
      {61, 9, "║  8 ║          │     │     │     ║║    ║ -------- │  -  │  -  │  -  ║"},
      {61, 12, "║ 11 ║          │     │     │     ║║CALL║          │  -  │"},
      {62, 10, "║ 10 ║"},
      {63, 2, "║  1A║     │     │     │  -  ║║ 60A║     │     │     │  -  ║"},
      {63, 58, "║    ║  -  │  -  │  -  │  -  ║║ 88A║     │     │     │  -  ║"},
      {65, 56, "║ 56A║     │     │     │  -  ║║116A║     │     │     │  -  ║"},
      {65, 60, "║ 58A║     │     │     │  -  ║║  0A║"},
      {67, 19, "║ P4 ║     │     │     │"},
      {69, 12, "║ LCD BACKLIGHT   │            ║║ --------------- │ ---------- ║"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.Rows(c.code)[static_cast<size_t>(c.row - 1)], Cp(c.text))
        << c.code << " row " << c.row;
  }
  EXPECT_EQ(set.Screen(69).frameLines[6].substr(0, 64),
            Cp("║                 │            ║║                 │            ║"));
  EXPECT_EQ(set.Screen(62).frameLines[6].substr(0, 20), Cp("║    ║     │     ║  "));
}

TEST(ScreenDefinitionsTest, UsaScreensKeepTheirOwnPositions) {
  TableSet set = ReadTableSet(DefinitionTableText("screens"), true);
  set.Screen(63).cursorLine = 30;
  set.Screen(63).firstLine = 10;
  EXPECT_EQ(set.Screen(64).cursorLine, 5);
  EXPECT_EQ(set.Screen(64).firstLine, 1);
  // Addresses are compared, not contents: both screens must refer to one list, while the positions
  // above are kept per screen.
  EXPECT_EQ(&set.Fields(63), &set.Fields(64));
  EXPECT_EQ(&set.Rows(65), &set.Rows(66));
}

TEST(ToAsciiFrameTest, ReplacesTheFifteenFrameCharactersOnly) {
  EXPECT_EQ(ToAsciiFrame(Cp("╔[COMMON]═════════╤")), "+[COMMON]---------+");
  // Twelve corners and joints become plus signs, the horizontal bar a minus and the two vertical
  // bars a pipe: 12 + 1 + 2 = 15. One byte replaces one byte, so the columns stay aligned.
  EXPECT_EQ(ToAsciiFrame(Cp("╔╦╤╗╠╬╪╣╚╩╧╝═│║")), "++++++++++++-||");
  const std::string plain = "#*- 0123456789 AZaz[]";
  EXPECT_EQ(ToAsciiFrame(plain), plain);
  // Code page 437 neighbours of the frame characters stay.
  const std::string others = "\xB0\xB4\xC4\xDB\xFE";
  EXPECT_EQ(ToAsciiFrame(others), others);
}

TEST(ToAsciiFrameTest, ColorDisplayZeroReadsAsciiFramesAndRows) {
  // The flag takes effect while the table is read: the frame line, the row text and the blank row
  // checked below all arrive already converted.
  const TableSet set = ReadTableSet(DefinitionTableText("screens"), false);
  EXPECT_EQ(set.Screen(64).frameLines[1].substr(0, 60),
            "+[USA CHANNEL]---+-----+-----++----+-----+-----+-----+-----+");
  EXPECT_EQ(set.Rows(63)[1], "|  1A|     |     |     |  -  || 60A|     |     |     |  -  |");
  EXPECT_EQ(set.Screen(61).frameLines[6].substr(0, 10), "|    |    ");
  const TableSet color = ReadTableSet(DefinitionTableText("screens"), true);
  EXPECT_EQ(color.Screen(64).frameLines[1].substr(0, 3), Cp("╔[U"));
}

}  // namespace
}  // namespace sw7240
