// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/status.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace sw7240 {
namespace {

using test::Harness;
using test::Row;

// Gives each test a fresh screen and state with the error texts already read in, since ErrorText
// looks them up in the state.
class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override { ReadErrorTexts(h.state); }
  Harness h;
};

TEST_F(StatusTest, ErrorTextsStandAsStored) {
  // Texts are compared letter for letter, spelling included. The last five numbers have no text
  // and must give an empty string: a gap at 5, zero, one past the last entry at 78, a negative
  // number and a very large one.
  const std::pair<int, const char*> cases[] = {{1, "Clone terminated"},
                                               {24, "Device timeout"},
                                               {25, "Device fault"},
                                               {27, "Out of paper"},
                                               {51, "Internal error"},
                                               {52, "Bad file name or number"},
                                               {53, "File not found"},
                                               {57, "Device I/O error"},
                                               {58, "File already length"},
                                               {61, "Disk full"},
                                               {64, "Bad file name"},
                                               {67, "Too many files"},
                                               {68, "Device unavailable"},
                                               {70, "Permisson denied"},
                                               {71, "Disk not ready"},
                                               {72, "Disk-media error"},
                                               {75, "Path/File access error"},
                                               {76, "Path not found"},
                                               {77, "CLONE error"},
                                               {78, "Irregal format file"},
                                               {5, ""},
                                               {0, ""},
                                               {79, ""},
                                               {-1, ""},
                                               {32767, ""}};
  for (const auto& [n, text] : cases) EXPECT_EQ(ErrorText(h.state, n), text) << "error " << n;
}

// The row is split into 58 columns of text, 20 of product string (59 to 78) and two left alone.
// The lengths sit on and around 58 and 78, where an overrun or a missing cut would show.
TEST_F(StatusTest, ProductStringEndsInColumn78WhateverTheTextLength) {
  const size_t lengths[] = {0, 10, 57, 58, 59, 60, 78, 79, 100};
  for (size_t len : lengths) {
    h.state.screen.Clear();
    h.state.screen.MoveCursor(25, 79);
    // A marker in the last two columns; writing past column 78 would overwrite it.
    h.state.screen.Write("xy");
    const std::string text(len, 'T');
    WriteStatusRow(h.state, 7, 0, text);
    EXPECT_EQ(Row(h.state, 25, 59, 78), "SW-7240(FOR MR-K830)") << "length " << len;
    EXPECT_EQ(Row(h.state, 25, 79, 80), "xy") << "columns 79-80 untouched, length " << len;
    // Longer text is cut and shorter text padded: length 100 shows 58 letters, length 10 shows 10
    // letters and 48 blanks.
    const size_t shown = std::min<size_t>(len, 58);
    EXPECT_EQ(Row(h.state, 25, 1, 58), std::string(shown, 'T') + std::string(58 - shown, ' '))
        << "length " << len;
  }
}

// An error number waits in lastError until the next ShowStatus, which shows it in place of the
// file name and sets it back to 0.
TEST_F(StatusTest, PendingErrorShowsOnceInErrorColours) {
  struct Case {
    bool color;
    int number;
    int background;
    const char* line;
  };
  // Numbers without a text, 5 and 200, still show the bare "ERROR: ". The background is 15 on a
  // colour display and 7 otherwise.
  const Case cases[] = {{true, 53, 15, "ERROR: File not found"},
                        {false, 53, 7, "ERROR: File not found"},
                        {true, 5, 15, "ERROR: "},
                        {true, 200, 15, "ERROR: "}};
  for (const Case& c : cases) {
    h.state.colorDisplay = c.color;
    h.state.lastError = c.number;
    ShowStatus(h.state, "BOAT.QLX");
    // Padded to the full 58 columns, so remains of an earlier status line would be noticed:
    // "ERROR: File not found" is 21 characters and needs 37 blanks.
    const std::string expected =
        std::string(c.line) + std::string(58 - std::string(c.line).size(), ' ');
    EXPECT_EQ(Row(h.state, 25, 1, 58), expected) << c.number;
    EXPECT_EQ(h.state.screen.CellAt(25, 1).fg, 0);
    EXPECT_EQ(h.state.screen.CellAt(25, 1).bg, c.background);
    EXPECT_FALSE(h.state.screen.CellAt(25, 1).blink);
    EXPECT_EQ(h.state.lastError, 0);
    // The second call finds no pending error, so the name returns in the normal colours, 7 on 0.
    ShowStatus(h.state, "BOAT.QLX");
    EXPECT_EQ(Row(h.state, 25, 1, 8), "BOAT.QLX");
    EXPECT_EQ(h.state.screen.CellAt(25, 1).fg, 7);
    EXPECT_EQ(h.state.screen.CellAt(25, 1).bg, 0);
  }
}

TEST_F(StatusTest, HintOnlyWhenNoMenuIsOpen) {
  const std::pair<const char*, bool> cases[] = {
      {"61", true}, {"6100", false}, {"", false}, {"610030", false}};
  for (const auto& [path, hint] : cases) {
    // Without clearing, the hint drawn for "61" would still stand in row 1 during the next case.
    h.state.screen.Clear();
    h.state.menuPath = path;
    ShowStatus(h.state, "X");
    // Comparing two truth values lets one line check both that the hint appears and that it stays
    // away.
    EXPECT_EQ(Row(h.state, 1, 2, 18) == "[ ESC ]..Top Menu", hint) << path;
  }
}

TEST_F(StatusTest, CursorIsPutBack) {
  // A place far from row 25, so a cursor left where the status was written would be noticed.
  h.state.screen.MoveCursor(7, 33);
  ShowStatus(h.state, "NONAME.QLX");
  EXPECT_EQ(h.state.screen.CursorRow(), 7);
  EXPECT_EQ(h.state.screen.CursorColumn(), 33);
}

}  // namespace
}  // namespace sw7240
