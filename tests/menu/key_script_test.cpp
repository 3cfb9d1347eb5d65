// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/key_script.h"

#include <gtest/gtest.h>

#include "base/keys.h"
#include "menu/menus.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

using test::Row;

// A one-item menu whose script is the given bindings.
MenuDef MenuWithScript(const std::vector<std::string>& bindings, int selection) {
  // The header line gives top, left, title, item count, width and height; the item line gives
  // caption, hot key, hot-key offset, width, row and column. The count of 1 has to match the
  // single item line, because the texts after the items are read as bindings.
  std::string text = "1, 1, \"\", 1, 10, 2\n\" X \", \"X\", 1, 3, 1, 1\n";
  for (const std::string& b : bindings) text += "\"" + b + "\"\n";
  text += "\"\"\n";
  DefinitionReader reader(text);
  MenuDef menu = ReadMenuDef(reader);
  // Set after reading, since ReadMenuDef puts a selection of its own into the menu.
  menu.selection = selection;
  return menu;
}

struct ScriptRun {
  int steps = 0;
  bool done = false;
};

// Feeds `tokens` to the engine and steps until the key's work is done.
ScriptRun RunToEnd(const std::string& tokens, MenuDef& menu, std::string& path) {
  KeyQueue queue;
  queue.tokens = tokens;
  ScriptRun run;
  // The limit is ten times what one key may use, so an engine that never reports done leaves the
  // loop with done still false instead of hanging the test.
  while (run.steps < 10 * kMaxTokensPerKey) {
    ++run.steps;
    // The last argument is the path that "r" falls back to when no menu level is left: three "r"
    // tokens take "610010" to "6100", to "61", and then leave it at "61".
    if (RunScriptToken(queue, menu, path, "61").done) {
      run.done = true;
      break;
    }
  }
  EXPECT_TRUE(queue.tokens.empty());
  EXPECT_EQ(queue.tokensForKey, 0) << "the count starts again for the next key";
  return run;
}

TEST(MenuKeyTokenTest, KeysBecomeTokenNames) {
  // ASCII letters come out in upper case, while a byte such as \xE4 passes unchanged. Keys without
  // a meaning in menus give the empty token, which RunScriptToken finishes in one step without
  // touching selection or path.
  const std::pair<std::string_view, const char*> cases[] = {
      {KeyUp, "^U"},    {KeyCtrlE, "^U"},  {KeyDown, "^D"},  {KeyCtrlX, "^D"}, {KeyRight, "^R"},
      {KeyCtrlD, "^R"}, {KeyLeft, "^L"},   {KeyCtrlS, "^L"}, {KeyEsc, "^Q"},   {KeyEnter, "^E"},
      {KeyHome, ""},    {KeyPageDown, ""}, {"f", "F"},       {"F", "F"},       {"z", "Z"},
      {"1", "1"},       {":", ":"},        {"\xE4", "\xE4"}, {" ", " "},
  };
  // The message shows the key's length, because the key itself may hold unprintable bytes.
  for (const auto& [key, token] : cases) EXPECT_EQ(MenuKeyToken(key), token) << key.size();
  EXPECT_EQ(MenuKeyToken(FunctionKey(1)), "");
}

class StoredScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadMenus(h.state); }
  test::Harness h;
};

// Steps count tokens, not bindings. For "F" in the bar they are: "F" is replaced by "m01:^E",
// "m01" sets the selection to 1, "^E" becomes "Gp", "Gp" looks up "G01" from the selection and
// becomes "c10", and "c10" appends 10 to the path. A key without a binding still takes one step.
TEST_F(StoredScriptTest, KeysInOneMenu) {
  struct Case {
    int menuCode;
    int selection;
    const char* path;
    const char* key;
    int wantSelection;
    const char* wantPath;
    int wantSteps;
  };
  const Case cases[] = {
      // The worked example: "f" in the bar marks File and opens its pull-down in five steps.
      {0, 3, "6100", "F", 1, "610010", 5},
      {0, 4, "6100", "^R", 1, "6100", 2},
      {0, 1, "6100", "^L", 4, "6100", 2},
      {0, 2, "6100", "^D", 2, "610020", 3},
      {0, 2, "6100", "^U", 2, "6100", 1},
      {0, 2, "6100", "X", 2, "6100", 1},
      {0, 2, "6100", "", 2, "6100", 1},
      {0, 2, "6100", "^Q", 2, "61", 2},
      {10, 1, "610010", "^U", 0, "610010", 2},
      {10, 0, "610010", "^U", 0, "610010", 2},
      {10, 0, "610010", "^E", 0, "6100", 3},
      {10, 0, "610010", "^D", 1, "610010", 2},
      {10, 4, "610010", "^D", 4, "610010", 2},
      {10, 1, "610010", "Q", 4, "61001014", 5},
      {10, 2, "610010", "^Q", 2, "6100", 2},
      {20, 1, "610020", "W", 9, "62", 5},
      {20, 3, "610020", "^E", 3, "63", 3},
      {30, 0, "610030", "R", 3, "61003033", 5},
      {40, 0, "610040", "C", 1, "61004041", 5},
      {33, 3, "61003033", "^R", 1, "61003033", 2},
      {33, 1, "61003033", "^L", 3, "61003033", 2},
      {33, 2, "61003033", "^U", 2, "61003033", 1},
      {33, 1, "61003033", "3", 3, "610030", 5},
      {33, 2, "61003033", "^E", 2, "610030", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("menu " + std::to_string(c.menuCode) + " key " + c.key);
    MenuDef& menu = *h.state.menus.ForCode(c.menuCode);
    // The menu belongs to the fixture and keeps its selection from the case before, so each case
    // sets its own starting point. ForCode gives a null pointer for an unknown code, so the table
    // may hold stored codes only.
    menu.selection = c.selection;
    std::string path = c.path;
    const ScriptRun run = RunToEnd(c.key, menu, path);
    EXPECT_EQ(menu.selection, c.wantSelection);
    EXPECT_EQ(path, c.wantPath);
    EXPECT_EQ(run.steps, c.wantSteps);
  }
}

TEST_F(StoredScriptTest, OneTokenPerStep) {
  // "^R" in a pull-down: close it, then hand Right and Enter on to the bar.
  MenuDef& file = h.state.menus.file;
  KeyQueue queue{"^R", 0};
  std::string path = "610010";
  EXPECT_FALSE(RunScriptToken(queue, file, path, "61").done);
  // The binding takes the place of the token that was read, and a colon ends each of its tokens.
  EXPECT_EQ(queue.tokens, "r:^R:^E:");
  EXPECT_FALSE(RunScriptToken(queue, file, path, "61").done);
  EXPECT_EQ(path, "6100");
  // The rest stays queued while the path already names the bar, so the bar's own script gives
  // these tokens their meaning. With File selected there, "^R" moves the selection from 1 to 2 and
  // "^E" then opens "610020".
  EXPECT_EQ(queue.tokens, "^R:^E:");
}

TEST_F(StoredScriptTest, HelpIsAskedForOnlyByItsCommand) {
  // No key makes "^H", but the bindings behind it still work when a queue holds it.
  KeyQueue queue{"^H", 0};
  std::string path = "610010";
  ScriptStep step = RunScriptToken(queue, h.state.menus.file, path, "61");
  // The first step only swaps in the binding; -1 means that no help topic is asked for yet.
  EXPECT_EQ(step.helpTopic, -1);
  step = RunScriptToken(queue, h.state.menus.file, path, "61");
  EXPECT_EQ(step.helpTopic, 10);
  EXPECT_TRUE(step.done);
  EXPECT_EQ(path, "610010");
}

// Arguments are taken two characters at a time: "c123" appends 12, while "c1" and "j6" are too
// short and change nothing. "c" does not check for digits, so "cXY" reaches the path, but a number
// that can't be read counts as 0, as in "mxx". Unknown and empty tokens are skipped.
TEST(MalformedScriptTest, AnyScriptTextEnds) {
  struct Case {
    std::vector<std::string> bindings;
    const char* tokens;
    int selection;
    const char* path;
    int wantSelection;
    const char* wantPath;
  };
  const Case cases[] = {
      {{"A:c1"}, "A", 1, "6100", 1, "6100"},
      {{"A:c"}, "A", 1, "6100", 1, "6100"},
      {{"A:cXY"}, "A", 1, "6100", 1, "6100XY"},
      {{"A:c123"}, "A", 1, "6100", 1, "610012"},
      {{"A:j6"}, "A", 1, "6100", 1, "6100"},
      {{"A:j63:c00"}, "A", 1, "610020", 1, "6300"},
      {{"A:n"}, "A", 1, "6100", 0, "6100"},
      {{"A:n9"}, "A", 1, "6100", 2, "6100"},
      {{"A:b05x3"}, "A", 1, "6100", 0, "6100"},
      {{"A:mxx"}, "A", 4, "6100", 0, "6100"},
      {{"A:m7"}, "A", 1, "6100", 7, "6100"},
      {{"A:m123"}, "A", 1, "6100", 12, "6100"},
      {{"A:zq:x:B", "B:m05"}, "A", 1, "6100", 5, "6100"},
      {{"A:Gp", "G07:m03"}, "A", 7, "6100", 3, "6100"},
      {{"A:ppp"}, "A", 2, "6100", 2, "6100"},
      {{"A:"}, "A", 1, "6100", 1, "6100"},
      {{"A:r"}, "A", 1, "", 1, "61"},
      {{"A:r"}, "A", 1, "6", 1, "61"},
      {{"A:r:r:r"}, "A", 1, "610010", 1, "61"},
      {{"A:A"}, "A", 1, "6100", 1, "6100"},
      {{"A:A:A"}, "A", 1, "6100", 1, "6100"},
      {{"A:m01"}, "m04", 1, "6100", 4, "6100"},
      {{"A:m01"}, ":::", 1, "6100", 1, "6100"},
      {{"A:m01"}, "", 1, "6100", 1, "6100"},
      {{}, "A", 1, "6100", 1, "6100"},
  };
  for (const Case& c : cases) {
    const std::string label =
        (c.bindings.empty() ? std::string("none") : c.bindings[0]) + " with " + c.tokens;
    SCOPED_TRACE(label);
    MenuDef menu = MenuWithScript(c.bindings, c.selection);
    std::string path = c.path;
    const ScriptRun run = RunToEnd(c.tokens, menu, path);
    EXPECT_TRUE(run.done);
    // Bindings that call themselves, such as "A:A", end only through this limit. RunToEnd also
    // expects an empty queue, so whatever is left at the limit must be dropped.
    EXPECT_LE(run.steps, kMaxTokensPerKey);
    EXPECT_EQ(menu.selection, c.wantSelection);
    EXPECT_EQ(path, c.wantPath);
  }
}

// Each round costs two tokens, "A" and "c10", and adds two digits. The path therefore grows by no
// more than one character per token, which gives the upper bound below.
TEST(MalformedScriptTest, AScriptThatFeedsItselfStopsGrowingThePath) {
  MenuDef menu = MenuWithScript({"A:c10:A"}, 1);
  std::string path = "6100";
  RunToEnd("A", menu, path);
  EXPECT_GT(path.size(), 4u);
  EXPECT_LE(path.size(), 4u + kMaxTokensPerKey);
}

TEST_F(StoredScriptTest, RunMenuStepReadsAKeyOnlyForAnEmptyQueue) {
  h.state.menuPath = "6100";
  h.terminal.Script({"c"});
  // Starts at 1 because the call that returns true ends the loop without being counted.
  int steps = 1;
  while (!RunMenuStep(h.state, h.state.menus.top)) ++steps;
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(h.state.menuPath, "610030");
  EXPECT_EQ(h.terminal.KeysLeft(), 0u);
}

TEST_F(StoredScriptTest, HelpShowsAndWaitsForAKey) {
  h.state.menuPath = "610010";
  // With a token already queued, the first call only expands it and returns false; the second
  // shows the help and takes "x". "y" must remain, as the menu may read a key only when its queue
  // is empty.
  h.state.menus.keyQueue.tokens = "^H:";
  h.terminal.Script({"x", "y"});
  EXPECT_FALSE(RunMenuStep(h.state, h.state.menus.file));
  EXPECT_TRUE(RunMenuStep(h.state, h.state.menus.file));
  EXPECT_EQ(Row(h.state, 10, 10, 13), "HELP");
  EXPECT_EQ(h.terminal.KeysLeft(), 1u) << "one key taken by the help, none by the menu";
  EXPECT_EQ(h.state.menuPath, "610010");
}

}  // namespace
}  // namespace sw7240
