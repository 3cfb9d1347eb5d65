// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "menu/menus.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

// Gives the text exactly the asked length: shorter text is filled with spaces, longer text is cut.
std::string Padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

class StoredMenusTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadMenus(h.state); }
  test::Harness h;
};

TEST_F(StoredMenusTest, HeadersAndFirstSelections) {
  struct Case {
    const char* name;
    // A reference into the fixture's menus, so the table checks the loaded menus themselves and
    // not copies.
    const MenuDef& menu;
    int top, left, itemCount, width, height, selection;
    const char* title;
  };
  const MenuSet& m = h.state.menus;
  const Case cases[] = {
      {"TopMenu", m.top, 1, 2, 4, 40, 2, 1, "TOP MENU"},
      {"FileMenu", m.file, 3, 2, 4, 8, 5, 0, ""},
      {"MenuMenu", m.menu, 3, 12, 9, 13, 10, 1, ""},
      {"CloneMenu", m.clone, 3, 21, 3, 12, 4, 0, ""},
      {"PrintMenu", m.print, 3, 31, 1, 10, 2, 0, ""},
      {"PortMenu", m.port, 9, 15, 9, 43, 4, 1, "RS-232C Port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.menu.top, c.top);
    EXPECT_EQ(c.menu.left, c.left);
    EXPECT_EQ(c.menu.itemCount, c.itemCount);
    EXPECT_EQ(c.menu.items.size(), static_cast<size_t>(c.itemCount));
    EXPECT_EQ(c.menu.width, c.width);
    EXPECT_EQ(c.menu.height, c.height);
    EXPECT_EQ(c.menu.selection, c.selection);
    EXPECT_EQ(c.menu.title, Padded(c.title, 30));
    ASSERT_EQ(c.menu.script.size(), 256u);
    EXPECT_EQ(c.menu.script.substr(0, 1), ".");
    // Two full stops in a row mark the end of the bindings; spaces fill the rest of the 256
    // characters.
    EXPECT_NE(c.menu.script.find(".."), std::string::npos);
    for (const MenuItem& item : c.menu.items) EXPECT_EQ(item.caption.size(), 32u);
  }
  // A menu's code is the last pair of digits in its path: "61003033" leads to code 33, the port
  // box.
  EXPECT_EQ(m.ForCode(0), &m.top);
  EXPECT_EQ(m.ForCode(33), &h.state.menus.port);
  EXPECT_EQ(m.ForCode(41), nullptr);
}

TEST_F(StoredMenusTest, TopMenuScriptTextIsJoinedWithFullStops) {
  const std::string joined =
      ".^D:Gp.^R:n0401.^L:b0104.^Q:r.^E:Gp.^H:Hp.G00:r.G01:c10.G02:c20.G03:c30.G04:c40."
      "H00:h00.H01:h01.H02:h02.H03:h03.H04:h04.F:m01:^E.M:m02:^E.C:m03:^E.P:m04:^E..";
  EXPECT_EQ(h.state.menus.top.script, Padded(joined, 256));
}

TEST_F(StoredMenusTest, ItemsAsStored) {
  // Items are indexed from 0, though selections count from 1. The hot-key offset counts from 0
  // within the caption, leading space included, so the "O" of " Clone Out " is at 7.
  const MenuItem& clone = h.state.menus.clone.items[0];
  EXPECT_EQ(clone.caption, Padded(" Clone Out ", 32));
  EXPECT_EQ(clone.hotKey, 'O');
  EXPECT_EQ(clone.hotOffset, 7);
  EXPECT_EQ(clone.width, 11);
  EXPECT_EQ(clone.row, 1);
  EXPECT_EQ(clone.column, 1);
  const MenuItem& usaFree = h.state.menus.menu.items[7];
  EXPECT_EQ(usaFree.caption.substr(0, 12), " USA(FRE)ch ");
  EXPECT_EQ(usaFree.hotKey, 'A');
  EXPECT_EQ(usaFree.hotOffset, 3);
  // The port box's filler items have no caption and no hot key.
  for (size_t i = 3; i < 9; ++i) {
    EXPECT_EQ(h.state.menus.port.items[i].caption, std::string(32, ' '));
    EXPECT_EQ(h.state.menus.port.items[i].hotKey, ' ');
  }
  // Rows and columns are relative to the menu's corner: left 15 plus 17 puts the second port at
  // screen column 32.
  EXPECT_EQ(h.state.menus.port.items[1].column, 17);
}

TEST(ReadMenuDefTest, OverlongTextsAreCut) {
  const std::string longTitle(40, 'T');
  const std::string longCaption(40, 'C');
  std::string text =
      "1, 2, \"" + longTitle + "\", 1, 10, 2\n\"" + longCaption + "\", \"XY\", 1, 5, 1, 1\n";
  // 30 bindings of 9 characters: the last ones fall beyond 256 characters.
  for (int i = 0; i < 30; ++i)
    text += "\"" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i % 10) + ":c" +
            std::to_string(10 + i) + ":^E\",";
  // Each binding takes 10 characters with its full stop, so 30 of them need 300. The 25th still
  // fits whole, ending at 250, and the 26th is cut. The start of another menu follows, to show
  // where reading stops.
  text += "\"\"\n1, 1, \"NEXT\"\n";
  DefinitionReader reader(text);
  const MenuDef menu = ReadMenuDef(reader);
  EXPECT_EQ(menu.title, std::string(30, 'T'));
  EXPECT_EQ(menu.items[0].caption, std::string(32, 'C'));
  EXPECT_EQ(menu.items[0].hotKey, 'X');
  EXPECT_EQ(menu.selection, 0);
  ASSERT_EQ(menu.script.size(), 256u);
  EXPECT_NE(menu.script.find(".A0:c10:^E."), std::string::npos);
  EXPECT_EQ(menu.script.find(".D9:c39:^E"), std::string::npos) << "the last binding is cut off";
  // The reader stands at the next menu.
  EXPECT_EQ(reader.ReadInt(), 1);
}

// The item count is a promise the data may break: 4 announced items with one present give one
// item, and a count of -3 gives none, so the bindings are read straight after the header. A script
// without its closing empty text still gets its end mark.
TEST(ReadMenuDefTest, DataEndingEarlyGivesWhatWasThere) {
  struct Case {
    const char* text;
    size_t items;
    const char* scriptStart;
  };
  const Case cases[] = {
      {"", 0, ".."},
      {"3, 2, \"\", 4, 8, 5\n\" Load \", \"L\", 1, 7, 1, 1\n", 1, ".."},
      {"3, 2, \"\", 1, 8, 5\n\" Load \", \"L\", 1, 7, 1, 1\n\"L:c11\"\n", 1, ".L:c11.."},
      {"3, 2, \"\", -3, 8, 5\n\"Q:r\", \"\"\n", 0, ".Q:r.."},
  };
  for (const Case& c : cases) {
    DefinitionReader reader(c.text);
    const MenuDef menu = ReadMenuDef(reader);
    EXPECT_EQ(menu.items.size(), c.items) << c.text;
    // The whole padded script is compared, so nothing may follow the end mark but spaces.
    EXPECT_EQ(menu.script, Padded(c.scriptStart, 256)) << c.text;
  }
}

}  // namespace
}  // namespace sw7240
