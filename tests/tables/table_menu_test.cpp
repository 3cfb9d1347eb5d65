// SPDX-License-Identifier: GPL-3.0-or-later
// The tables under the real dispatcher and menus: Esc opens the bar, the Menu menu reaches
// every screen.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "base/keys.h"
#include "core/status.h"
#include "menu/menus.h"
#include "table_fixture.h"

namespace sw7240 {
namespace {

using test::Cp;
using test::Row;

struct ProgramHarness : test::TableHarness {
  ProgramHarness() {
    ReadErrorTexts(state);
    LoadMenus(state);
    Open(61);
  }
  // Turns the main loop until the script runs out.
  void Run(const std::vector<std::string>& keys) {
    terminal.Script(keys);
    try {
      for (int i = 0; i < 100; ++i) DispatchStep(state);
      FAIL() << "the keys never ran out";
    } catch (const test::ScriptEnded&) {
    }
  }
};

TEST(TableMenuTest, EscFromATableOpensTheBarAndEscAgainReturns) {
  ProgramHarness h;
  h.Run({std::string(KeyEsc)});
  EXPECT_EQ(h.state.menuPath, "6100");
  EXPECT_NE(Row(h.state, 2).find("File"), std::string::npos) << Row(h.state, 2);
  h.Run({std::string(KeyEsc)});
  EXPECT_EQ(h.state.menuPath, "61");
  EXPECT_EQ(Row(h.state, 4, 2, 18), Cp("╔[MEMORY CHANNEL]"));
  // Back in the table, the cursor moves again.
  h.Run({std::string(KeyDown)});
  EXPECT_EQ(h.state.tables.Screen(61).cursorLine, 6);
}

TEST(TableMenuTest, TheMenuMenuReachesAllNineScreens) {
  struct Case {
    const char* hotKey;
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"C", "69", "╔[COMMON]"},
      {"I", "63", "╔[INT CHANNEL]"},
      {"U", "64", "╔[USA CHANNEL]"},
      {"N", "65", "╔[INT PRIVATE CHANNEL]"},
      {"S", "66", "╔[USA PRIVATE CHANNEL]"},
      {"T", "67", "╔[INT FREE CHANNEL]"},
      {"A", "68", "╔[USA FREE CHANNEL]"},
      {"W", "62", "╔[WX CHANNEL]"},
      {"M", "61", "╔[MEMORY CHANNEL]"},
  };
  ProgramHarness h;
  for (const Case& c : cases) {
    h.Run({std::string(KeyEsc), "M", c.hotKey});
    EXPECT_EQ(h.state.menuPath, c.path);
    const std::string title = Cp(c.title);
    EXPECT_EQ(Row(h.state, 4, 2, 1 + static_cast<int>(title.size())), title) << c.path;
    // The menus are gone and the cursor field is highlighted.
    EXPECT_EQ(Row(h.state, 3, 1, 40), std::string(40, ' ')) << c.path;
    EXPECT_EQ(h.state.screen.CellAttribute(h.state.tables.lastHighlight.row,
                                           h.state.tables.lastHighlight.column),
              0x70)
        << c.path;
  }
}

TEST(TableMenuTest, AnEditShowsOnTheOtherPlanOnlyInItsNibble) {
  ProgramHarness h;
  h.Run({std::string(KeyEsc), "M", "U", " "});  // USA ch 1 inhibit
  EXPECT_EQ(h.state.image.ReadByte(0x22), 0x80);
  h.Run({std::string(KeyEsc), "M", "I"});
  EXPECT_EQ(Row(h.state, 8, 2, 13), Cp("║  1 ║     │"));
  h.Run({std::string(KeyEsc), "M", "U"});
  EXPECT_EQ(Row(h.state, 8, 2, 13), Cp("║  1 ║  I  │"));
}

}  // namespace
}  // namespace sw7240
