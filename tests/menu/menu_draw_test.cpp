// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menu_draw.h"

#include <gtest/gtest.h>

#include "menu/menus.h"
#include "support/fakes.h"
#include "ui/box.h"

namespace sw7240 {
namespace {

using test::Row;

struct Frame {
  char topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};
constexpr Frame kBox = {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'};
constexpr Frame kAscii = {'+', '-', '+', '|', '+', '+'};

// The parameter is the colour setting: true expects the kBox frame, false the plain ASCII one. It
// also decides how the hot key of the current item looks.
class MenuDrawTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    h.state.colorDisplay = GetParam();
    LoadMenus(h.state);
    // The pattern's colours, 2 on 1, differ from the 7 on 0 of menus, so a cell that was not drawn
    // shows in its colour as well as its character.
    Fill('#', 2, 1);
  }
  // Covers the screen with a pattern, so what a drawing leaves alone shows.
  void Fill(char ch, int fg, int bg) {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        h.state.screen.PutCell(r, c,
                               Cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(fg),
                                    static_cast<uint8_t>(bg), false});
  }
  const Cell& At(int r, int c) const { return h.state.screen.CellAt(r, c); }
  const Frame& frame() const { return GetParam() ? kBox : kAscii; }

  // The frame's cells, in 7 on 0; the title, when given, over the top line.
  void ExpectFrame(int top, int left, int bottom, int right, const std::string& title = "",
                   int fg = 7, int bg = 0) {
    const Frame& f = frame();
    for (int c = left; c <= right; ++c) {
      char topChar = c == left ? f.topLeft : c == right ? f.topRight : f.horizontal;
      // The title starts right after the left corner and replaces line characters. With left 2,
      // the eight letters of "TOP MENU" take columns 3 to 10.
      if (c > left && c <= left + static_cast<int>(title.size())) topChar = title[c - left - 1];
      const char bottomChar = c == left ? f.bottomLeft : c == right ? f.bottomRight : f.horizontal;
      // Frame characters may be negative as plain char, while cells hold uint8_t; without the cast
      // the two would not compare equal.
      EXPECT_EQ(At(top, c).ch, static_cast<uint8_t>(topChar)) << "row " << top << " col " << c;
      EXPECT_EQ(At(bottom, c).ch, static_cast<uint8_t>(bottomChar))
          << "row " << bottom << " col " << c;
      EXPECT_EQ(At(top, c).fg, fg);
      EXPECT_EQ(At(top, c).bg, bg);
      EXPECT_EQ(At(bottom, c).fg, fg);
    }
    // The sides run between the corner rows only; what lies inside the frame is left to the caller
    // to check.
    for (int r = top + 1; r < bottom; ++r) {
      EXPECT_EQ(At(r, left).ch, static_cast<uint8_t>(f.vertical)) << "row " << r;
      EXPECT_EQ(At(r, right).ch, static_cast<uint8_t>(f.vertical)) << "row " << r;
    }
  }
  // One item: its text in reverse video when current, its hot-key letter brightened.
  void ExpectItem(int row, int column, const std::string& text, int hotOffset, bool current) {
    // Row takes both end columns as inclusive, hence the -1.
    EXPECT_EQ(Row(h.state, row, column, column + static_cast<int>(text.size()) - 1), text);
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      const Cell& cell = At(row, column + i);
      int fg = current ? 0 : 7, bg = current ? 7 : 0;
      if (hotOffset >= 0 && i == hotOffset) {
        fg = 15;
        bg = current ? 7 : 0;
        // On a plain display the hot key of the current item turns back to 7 on 0, standing out
        // from the reversed text around it. In colour it is 15 on 7 there. On items that are not
        // current it is 15 on 0 for both displays.
        if (current && !GetParam()) fg = 7, bg = 0;
      }
      EXPECT_EQ(cell.fg, fg) << text << " column " << column + i;
      EXPECT_EQ(cell.bg, bg) << text << " column " << column + i;
    }
  }
  void Draw(const MenuDef& menu) {
    DrawMenuFrame(h.state, menu);
    DrawMenuItems(h.state, menu);
  }
  test::Harness h;
};

TEST_P(MenuDrawTest, MenuBar) {
  Draw(h.state.menus.top);
  // The right and bottom edges come from left plus width and top plus height: 2 + 40 is column 42
  // and 1 + 2 is row 3.
  ExpectFrame(1, 2, 3, 42, "TOP MENU");
  ExpectItem(2, 4, " File  ", 1, true);
  ExpectItem(2, 14, " Menu  ", 1, false);
  ExpectItem(2, 24, " Clone ", 1, false);
  ExpectItem(2, 34, " Print ", 1, false);
  // The frame does not clear its inside, nor anything around it.
  for (int c : {3, 11, 12, 13, 21, 41}) EXPECT_EQ(At(2, c).ch, '#') << c;
  EXPECT_EQ(At(1, 1).ch, '#');
  EXPECT_EQ(At(1, 43).ch, '#');
  EXPECT_EQ(At(4, 2).ch, '#');
  // Drawing must end with the normal colour set, or text written afterwards would take on the
  // colours of an item or hot key.
  EXPECT_EQ(h.state.screen.Foreground(), 7);
  EXPECT_EQ(h.state.screen.Background(), 0);
}

TEST_P(MenuDrawTest, MenuBarAsTheUserSeesIt) {
  // Blanks replace the pattern here, so that whole rows can be compared with what a user would
  // read.
  Fill(' ', 7, 0);
  Draw(h.state.menus.top);
  const Frame& f = frame();
  // Plain: "+TOP MENU" and 31 "-" then "+"; the line is 39 characters between the corners.
  EXPECT_EQ(Row(h.state, 1, 1, 43), std::string(" ") + f.topLeft + "TOP MENU" +
                                        std::string(31, f.horizontal) + f.topRight + " ");
  EXPECT_EQ(
      Row(h.state, 2, 1, 43),
      std::string(" ") + f.vertical + "  File      Menu      Clone     Print  " + f.vertical + " ");
  EXPECT_EQ(Row(h.state, 3, 1, 43),
            std::string(" ") + f.bottomLeft + std::string(39, f.horizontal) + f.bottomRight + " ");
}

TEST_P(MenuDrawTest, PullDowns) {
  struct Item {
    const char* text;
    int hotOffset;
  };
  struct Case {
    int code;
    int selection;
    int top, left, bottom, right;
    int firstRow, column;
    std::vector<Item> items;
  };
  const Case cases[] = {
      {10, 0, 3, 2, 8, 10, 4, 3, {{" Load  ", 1}, {" Save  ", 1}, {" Dos   ", 1}, {" Quit  ", 1}}},
      {20,
       5,
       3,
       12,
       13,
       25,
       4,
       13,
       {{" Memory  ch ", 1},
        {" Common     ", 1},
        {" INT     ch ", 1},
        {" USA     ch ", 1},
        {" INT(PRV)ch ", 2},
        {" USA(PRV)ch ", 2},
        {" INT(FRE)ch ", 3},
        {" USA(FRE)ch ", 3},
        {" WX      ch ", 1}}},
      {30, 2, 3, 21, 7, 33, 4, 22, {{" Clone Out ", 7}, {" Clone In  ", 7}, {" RS-232C   ", 1}}},
      {40, 1, 3, 31, 5, 41, 4, 32, {{" Current ", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("menu " + std::to_string(c.code));
    // The boxes overlap, Clone reaching column 33 and Print starting at 31, so the pattern is laid
    // again for each case.
    Fill('#', 2, 1);
    MenuDef& menu = *h.state.menus.ForCode(c.code);
    menu.selection = c.selection;
    Draw(menu);
    ExpectFrame(c.top, c.left, c.bottom, c.right);
    for (size_t i = 0; i < c.items.size(); ++i) {
      // Selections count from 1, so selection 5 marks the item at index 4, on row 4 + 4 = 8.
      // Selection 0, as in the File case, marks no item at all.
      ExpectItem(c.firstRow + static_cast<int>(i), c.column, c.items[i].text, c.items[i].hotOffset,
                 static_cast<int>(i) + 1 == c.selection);
    }
    EXPECT_EQ(At(c.bottom + 1, c.left).ch, '#');
  }
}

TEST_P(MenuDrawTest, PortBoxBlanksItsInside) {
  h.state.menus.port.selection = 2;
  Draw(h.state.menus.port);
  ExpectFrame(9, 15, 13, 58, "RS-232C Port");
  // Inside the frame lie columns 16 to 57, which makes 42. Unlike the menu bar, this box must
  // leave none of the pattern there.
  EXPECT_EQ(Row(h.state, 10, 16, 57), std::string(42, ' '));
  EXPECT_EQ(Row(h.state, 11, 16, 57), "    PORT #1      PORT #2      PORT #3     ");
  EXPECT_EQ(Row(h.state, 12, 16, 57), std::string(42, ' '));
  // Offset 7 is the digit of the port, so the number is the highlighted hot key.
  ExpectItem(11, 19, " PORT #1 ", 7, false);
  ExpectItem(11, 32, " PORT #2 ", 7, true);
  ExpectItem(11, 45, " PORT #3 ", 7, false);
  EXPECT_EQ(At(11, 16).fg, 7);
  EXPECT_EQ(At(11, 16).bg, 0);
}

TEST_P(MenuDrawTest, NarrowBoxes) {
  const Frame& f = frame();
  DrawBox(h.state, 5, 10, 7, 12);  // one line character would fit: drawn not at all
  EXPECT_EQ(Row(h.state, 5, 9, 13), "#####");
  EXPECT_EQ(Row(h.state, 7, 9, 13), "#####");
  DrawBox(h.state, 5, 20, 7, 23);  // two line characters between the corners
  // The braces build the string from a list of single characters.
  const std::string top{f.topLeft, f.horizontal, f.horizontal, f.topRight};
  const std::string middle{f.vertical, '#', '#', f.vertical};
  const std::string bottom{f.bottomLeft, f.horizontal, f.horizontal, f.bottomRight};
  EXPECT_EQ(Row(h.state, 5, 20, 23), top);
  EXPECT_EQ(Row(h.state, 6, 20, 23), middle);
  EXPECT_EQ(Row(h.state, 7, 20, 23), bottom);
  // The corners are still drawn although there is no row for the sides.
  DrawBox(h.state, 10, 30, 11, 40);  // no rows between top and bottom
  EXPECT_EQ(At(10, 30).ch, static_cast<uint8_t>(f.topLeft));
  EXPECT_EQ(At(11, 30).ch, static_cast<uint8_t>(f.bottomLeft));
}

TEST_P(MenuDrawTest, ClearedBoxBlanksInsideInTheCurrentColour) {
  // The cursor is put at a place outside the box, so that the checks below can tell whether
  // drawing moved it.
  h.state.screen.MoveCursor(17, 33);
  h.state.screen.SetColor(14, 1);
  // The last two arguments are height and width, not a corner as in DrawBox: 4 + 5 gives bottom
  // row 9 and 10 + 30 gives right column 40. The frame takes the current colour, 14 on 1, instead
  // of the menus' 7 on 0.
  DrawClearedBox(h.state, 4, 10, 5, 30);
  ExpectFrame(4, 10, 9, 40, "", 14, 1);
  for (int r = 5; r <= 8; ++r) {
    EXPECT_EQ(Row(h.state, r, 11, 39), std::string(29, ' ')) << r;
    EXPECT_EQ(At(r, 11).bg, 1);
  }
  EXPECT_EQ(At(10, 11).ch, '#');
  EXPECT_EQ(h.state.screen.CursorRow(), 17);
  EXPECT_EQ(h.state.screen.CursorColumn(), 33);
  // A one-column area is left alone.
  ClearArea(h.state, 20, 5, 22, 5);
  // ClearArea takes two corners, and here both columns are 5.
  EXPECT_EQ(At(21, 5).ch, '#');
}

TEST_P(MenuDrawTest, OffScreenCoordinatesAreClipped) {
  const Frame& f = frame();
  const std::string pattern(80, '#');
  // Every line of this box lies off the screen: nothing of it shows.
  DrawBox(h.state, -3, -10, 40, 120);
  // The box surrounds the screen, with rows -3 and 40 and columns -10 and 120, so its lines must
  // be dropped and not moved to the nearest edge.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(h.state, r, 1, 80), pattern) << "row " << r;
  // A menu far off the screen, with widths and offsets at the ends of their range.
  MenuDef wild = h.state.menus.top;
  wild.top = 30000;
  wild.left = -30000;
  // 32767 and -32768 are the ends of the signed 16-bit range. Added to a position that is already
  // far off, they must not lead to a cell on the screen.
  wild.items[0].width = 32767;
  wild.items[1].hotOffset = -32768;
  Draw(wild);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(h.state, r, 1, 80), pattern) << "row " << r;
  // A box that runs past the bottom right corner keeps what is on the screen of it.
  DrawClearedBox(h.state, 23, 70, 5, 20);
  // The box would reach row 28 and column 90. Only its top line from column 70 on and its left
  // side on rows 24 and 25 can show, with 10 columns to the right of the corner.
  EXPECT_EQ(Row(h.state, 22, 1, 80), pattern);
  EXPECT_EQ(Row(h.state, 23, 1, 80),
            std::string(69, '#') + f.topLeft + std::string(10, f.horizontal));
  for (int r = 24; r <= 25; ++r) {
    EXPECT_EQ(Row(h.state, r, 1, 80), std::string(69, '#') + f.vertical + std::string(10, ' '))
        << "row " << r;
  }
  // An area larger than the screen blanks all of it.
  ClearArea(h.state, -5, -5, 100, 100);
  // Both corners lie outside the screen, yet each of the 25 rows must be blank over its full 80
  // columns.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(h.state, r, 1, 80), std::string(80, ' '));
}

// Bool() runs each test of the fixture twice, with false and with true.
INSTANTIATE_TEST_SUITE_P(ColorDisplay, MenuDrawTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           // The returned word becomes the end of the test's name, so a failure
                           // tells which display it belongs to.
                           return param.param ? "Color" : "Plain";
                         });

}  // namespace
}  // namespace sw7240
