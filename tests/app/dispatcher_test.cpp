// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/startup.h"
#include "base/keys.h"
#include "comm/clone_transfer.h"
#include "core/read_key.h"
#include "core/status.h"
#include "menu/key_script.h"
#include "menu/menus.h"
#include "platform/terminal.h"
#include "radio/images.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

using test::Row;

// Runs the real dispatcher over the real menus; the table, file, transfer and printing
// entry points are recorders. A recorded table is drawn as rows 2-24 full of one digit (1 for
// screen 61, ..., 9 for 69), so what lies under a menu shows on the screen.
class DispatcherTest : public ::testing::Test {
 protected:
  // Table-driven tests call Fresh again for each case, so no case sees the screen, path or
  // recorded calls of the one before.
  void SetUp() override { Fresh(); }

  // A new program state, as after start-up, for each case of a table.
  void Fresh() {
    // Program state, screen and scripted terminal live in the harness, so replacing it renews them
    // together. The results that a case sets for the recorders are members of the fixture and have
    // to be reset by hand.
    h = std::make_unique<test::Harness>();
    calls.clear();
    selectResult = 1;
    fileResult = 0;
    cloneResult = 0;
    changesImage = false;
    blocksSent = 0;
    h->state.image = test::BlankImage();
    ReadErrorTexts(h->state);
    LoadMenus(h->state);
    // The path is a row of two-character codes. A lone "61" means that table is current with no
    // menu open.
    h->state.menuPath = "61";
    actions = ProgramActions();
    // Plays the table browser with a single key per call. ReadKey throws ScriptEnded when the
    // script has run out, and that exception passes through here to end Type.
    actions.browseTable = [this](ProgramState& s, int code) {
      Log("browse " + std::to_string(code));
      const std::string key = ReadKey(s);
      // Esc puts the menu bar behind the table's code: "61" becomes "6100". Another key leaves the
      // path alone, so the dispatcher comes back to the same table. The path needs at least two
      // characters here.
      if (key == KeyEsc) s.menuPath = s.menuPath.substr(s.menuPath.size() - 2) + "00";
    };
    actions.buildScreenLines = [this](ProgramState&, int code) {
      Log("build " + std::to_string(code));
    };
    actions.fillScreenLines = [this](ProgramState&, int code) {
      Log("fill " + std::to_string(code));
    };
    actions.drawTableWindow = [this](ProgramState& s, int code) {
      Log("draw " + std::to_string(code));
      // Screen 61 is filled with '1', since '0' + 61 - 60 is '1'.
      const Cell cell{static_cast<uint8_t>('0' + code - 60), 3, 0, false};
      for (int r = 2; r <= 24; ++r)
        for (int c = 1; c <= 80; ++c) s.screen.PutCell(r, c, cell);
    };
    actions.selectFile = [this](ProgramState&, std::string& name) {
      Log("select " + name);
      // The name changes only with result 0; any other result plays a selection that was given up.
      if (selectResult == 0) name = chosenName;
      return selectResult;
    };
    actions.loadFile = [this](ProgramState& s, const std::string& name) {
      Log("read " + name);
      // Done whatever fileResult says, so a case can play a Load that failed after it had already
      // changed the memory.
      if (changesImage) s.image.WriteBytes(0, Bytes(1, '\x5a'));
      // The error goes out both ways, as the return value and in lastError.
      s.lastError = fileResult;
      return fileResult;
    };
    actions.saveFile = [this](ProgramState& s, const std::string& name) {
      Log("write " + name);
      s.lastError = fileResult;
      return fileResult;
    };
    actions.runCommandShell = [this](ProgramState&) { Log("shell"); };
    actions.cloneTransfer = [this](ProgramState& s, CloneMode mode) {
      // Model, version, port and speed go into the entry, so the tests can check what the transfer
      // would work with.
      Log(std::string("clone ") + (mode == CloneMode::kIn ? "1 " : "3 ") + s.modelCode + " " +
          s.modelVersion + " port " + std::to_string(s.serialPortNumber) + " " +
          std::to_string(s.serialLineSpeed));
      // Unlike the Load recorder, this one changes the memory only when the transfer succeeds.
      if (changesImage && mode == CloneMode::kIn && cloneResult == 0) {
        s.image.WriteBytes(0, Bytes(1, '\x5a'));
      }
      // Tells the dispatcher how many blocks went out, which decides what it reports after a Clone
      // Out that failed.
      if (mode == CloneMode::kOut) s.cloneOutBlock = blocksSent;
      s.lastError = cloneResult;
      return cloneResult;
    };
    actions.printCurrent = [this](ProgramState&) {
      Log("print");
      return 0;
    };
  }

  void Log(const std::string& call) { calls.push_back(call); }

  // Types the keys and runs the main loop until the program waits for one more.
  void Type(std::vector<std::string> keys) {
    // The state is kept between calls, so several Type calls in a row continue one session. An
    // empty list just draws and runs to the first wait.
    h->terminal.Script(std::move(keys));
    try {
      // Only an exception ends this loop. EndProgram is not caught here, so tests that quit the
      // program run a loop of their own.
      for (;;) DispatchStep(h->state, actions);
    } catch (const test::ScriptEnded&) {
    }
  }
  // The calls that one key caused (and the browser waiting again, when a table is current).
  std::vector<std::string> CallsFor(std::string key) {
    // Cleared after the earlier keys, so only this key's calls remain. With a table current the
    // list begins with a browse, because the run before was broken off inside one.
    calls.clear();
    Type({std::move(key)});
    return calls;
  }

  const Cell& At(int r, int c) const { return h->state.screen.CellAt(r, c); }
  // Black on light grey, the reverse of 7 on 0; a cell inverted from other colours does not count.
  bool Highlighted(int r, int c) const { return At(r, c).fg == 0 && At(r, c).bg == 7; }

  std::unique_ptr<test::Harness> h;
  DispatchActions actions;
  std::vector<std::string> calls;
  // By default a file selection is given up, so a test that wants a file to be read or written has
  // to set 0.
  int selectResult = 1;
  std::string chosenName = "BOAT.QLX";
  int fileResult = 0;
  int cloneResult = 0;
  bool changesImage = false;  // a Load or Clone In brings another memory
  int blocksSent = 0;         // by a Clone Out
};

const std::string kHint = "[ ESC ]..Top Menu";

// Follows one session from the table through the bar and a pull-down to a command, checking path,
// screen and calls at each stop. The transfer is set to fail, so the way back is tested together
// with the error message.
TEST_F(DispatcherTest, TheRoadOfAKey) {
  cloneResult = 77;
  Type({});
  EXPECT_EQ(Row(h->state, 1, 2, 18), kHint);

  Type({std::string(KeyEsc)});
  EXPECT_EQ(h->state.menuPath, "6100");
  EXPECT_EQ(At(1, 2).ch, 0xDA) << "the bar covers the hint";
  EXPECT_EQ(Row(h->state, 1, 3, 10), "TOP MENU");
  EXPECT_TRUE(Highlighted(2, 4)) << "File is the bar's first current item";

  Type({"C"});
  // Read in pairs: 61 the table, 00 the bar, 30 the Clone pull-down.
  EXPECT_EQ(h->state.menuPath, "610030");
  EXPECT_TRUE(Highlighted(2, 24));
  EXPECT_FALSE(Highlighted(2, 4));
  EXPECT_EQ(Row(h->state, 4, 22, 32), " Clone Out ");
  for (int r = 4; r <= 6; ++r) EXPECT_FALSE(Highlighted(r, 22)) << "no current item yet";

  calls.clear();
  Type({"I"});
  // The table is drawn before the transfer to take the menus off the screen. Build and fill follow
  // although the transfer failed, since the dispatcher does not count on the memory being
  // unchanged after a Clone In.
  const std::vector<std::string> want = {
      "draw 61", "clone 1 1428 0001 port 1 4800", "build 61", "fill 61", "draw 61", "browse 61"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(h->state.menuPath, "61");
  // Choosing an item by its letter also makes it the pull-down's current item.
  EXPECT_EQ(h->state.menus.clone.selection, 2);
  EXPECT_EQ(Row(h->state, 25, 1, 18), "ERROR: CLONE error");
  EXPECT_EQ(Row(h->state, 1, 2, 18), kHint);
  EXPECT_EQ(Row(h->state, 3, 1, 80), std::string(80, '1')) << "the menus are gone";
}

// A recorded table is all '1' here, so a row of that digit proves that the menu above it has gone
// and the table beneath was drawn again.
TEST_F(DispatcherTest, EscClosesOneLevelAtATime) {
  Type({std::string(KeyEsc), "F"});
  EXPECT_EQ(h->state.menuPath, "610010");
  EXPECT_EQ(Row(h->state, 4, 3, 9), " Load  ");

  Type({std::string(KeyEsc)});
  EXPECT_EQ(h->state.menuPath, "6100");
  EXPECT_EQ(Row(h->state, 1, 3, 10), "TOP MENU");
  EXPECT_EQ(Row(h->state, 4, 1, 12), std::string(12, '1')) << "the pull-down is gone";
  EXPECT_EQ(Row(h->state, 8, 1, 12), std::string(12, '1'));
  EXPECT_TRUE(Highlighted(2, 4)) << "the bar keeps its current item";

  Type({std::string(KeyEsc)});
  EXPECT_EQ(h->state.menuPath, "61");
  EXPECT_EQ(Row(h->state, 1, 2, 18), kHint);
  // Columns 19 to 80 are 62 cells, the rest of the row behind the hint.
  EXPECT_EQ(Row(h->state, 1, 19, 80), std::string(62, ' ')) << "rows 1-24 were cleared";
  EXPECT_EQ(Row(h->state, 2, 1, 42), std::string(42, '1'));

  Type({std::string(KeyEsc)});
  EXPECT_EQ(h->state.menuPath, "6100");
  EXPECT_TRUE(Highlighted(2, 4)) << "the bar reopens on the item it was left on";
}

// Checks which calls a key causes and whether the screen is cleared, by the change it makes to the
// path. Opening or closing a menu level draws the table again, while moving in the bar does not.
// Rows 1-24 are cleared on the way from a menu back to a table. Load and Clone In also build and
// fill, as they may have changed the memory.
TEST_F(DispatcherTest, RedrawFollowsTheChangeOfThePath) {
  struct Case {
    const char* situation;
    // Keys typed first to reach the situation; their calls are not compared.
    std::vector<std::string> before;
    std::string key;
    const char* pathAfter;
    std::vector<std::string> calls;
    bool cleared;
  };
  const std::string esc(KeyEsc);
  const Case cases[] = {
      {"selection moved in the bar", {esc}, std::string(KeyRight), "6100", {}, false},
      {"bar opened", {}, esc, "6100", {"browse 61", "draw 61"}, false},
      {"pull-down opened", {esc}, "F", "610010", {"draw 61"}, false},
      {"pull-down closed", {esc, "F"}, esc, "6100", {"draw 61"}, false},
      {"bar closed", {esc}, esc, "61", {"draw 61", "browse 61"}, true},
      {"Save",
       {esc, "F"},
       "S",
       "61",
       {"draw 61", "select NONAME.QLX", "draw 61", "browse 61"},
       true},
      {"Dos", {esc, "F"}, "D", "61", {"draw 61", "shell", "draw 61", "browse 61"}, true},
      {"Clone Out",
       {esc, "C"},
       "O",
       "61",
       {"draw 61", "clone 3 1428 0001 port 1 4800", "draw 61", "browse 61"},
       true},
      {"Load",
       {esc, "F"},
       "L",
       "61",
       {"draw 61", "select *.QLX", "build 61", "fill 61", "draw 61", "browse 61"},
       true},
      {"Clone In",
       {esc, "C"},
       "I",
       "61",
       {"draw 61", "clone 1 1428 0001 port 1 4800", "build 61", "fill 61", "draw 61", "browse 61"},
       true},
      {"Print Current", {esc, "P"}, "C", "610040", {"draw 61", "print", "draw 61"}, false},
      {"another table",
       {esc, "M"},
       "I",
       "63",
       {"build 63", "fill 63", "draw 63", "browse 63"},
       true},
      {"the same table", {esc, "M"}, "M", "61", {"draw 61", "browse 61"}, true},
      {"table left by an unhandled key",
       {},
       FunctionKey(1),
       "61",
       {"browse 61", "draw 61", "browse 61"},
       false},
      {"unbound key in a pull-down", {esc, "F"}, "X", "610010", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    Fresh();
    h->state.screen.Clear();
    Type(c.before);
    h->state.screen.PutCell(1, 80, Cell{'Z', 7, 0, false});  // gone only if rows 1-24 are cleared
    // Where the key ends in a table, the expected calls end with "browse", as the program then
    // waits inside the browser; a menu waits without a recorded call.
    EXPECT_EQ(CallsFor(c.key), c.calls);
    EXPECT_EQ(h->state.menuPath, c.pathAfter);
    EXPECT_EQ(At(1, 80).ch == ' ', c.cleared);
  }
}

// The case above shows that such a key causes no calls. Here a spoiled cell proves that the
// pull-down itself is painted again all the same.
TEST_F(DispatcherTest, AnUnboundKeyStillRedrawsTheMenu) {
  Type({std::string(KeyEsc), "F"});
  // Row 5, column 4 holds the S of Save.
  h->state.screen.PutCell(5, 4, Cell{'?', 7, 0, false});
  Type({"X"});
  EXPECT_EQ(Row(h->state, 5, 3, 9), " Save  ");
}

TEST_F(DispatcherTest, ArrowsAndControlKeysMoveThroughTheMenus) {
  struct Case {
    std::vector<std::string> keys;
    const char* path;
    // Counted from 1 in the order File, Menu, Clone, Print.
    int topSelection;
    // 0 means that no item of the File pull-down is current yet, as after opening it for the first
    // time.
    int fileSelection;
  };
  const std::string esc(KeyEsc);
  const std::string right(KeyRight), left(KeyLeft), up(KeyUp), down(KeyDown);
  const std::string ctrlD(KeyCtrlD), ctrlS(KeyCtrlS), ctrlE(KeyCtrlE), ctrlX(KeyCtrlX);
  const std::string enter(KeyEnter);
  // The bar wraps: four Ctrl+D from File go 2, 3, 4 and back to 1, and Left from File gives 4. The
  // File pull-down does not: five Ctrl+X stop at its fourth item, and Up from the first item
  // returns to 0 and stays there. Down and Enter in the bar open the current item's pull-down.
  const Case cases[] = {
      {{esc, right, right}, "6100", 3, 0},
      {{esc, ctrlD, ctrlD, ctrlD, ctrlD}, "6100", 1, 0},
      {{esc, left}, "6100", 4, 0},
      {{esc, ctrlS, ctrlS}, "6100", 3, 0},
      {{esc, up}, "6100", 1, 0},
      {{esc, down}, "610010", 1, 0},
      {{esc, right, enter}, "610020", 2, 0},
      {{esc, ctrlD, ctrlD, ctrlX}, "610030", 3, 0},
      {{esc, "p", right}, "610010", 1, 0},  // Print wraps round to File
      {{esc, "f", left}, "610040", 4, 0},
      {{esc, "f", ctrlS, ctrlD}, "610010", 1, 0},
      {{esc, "F", down, down, ctrlX, ctrlE}, "610010", 1, 2},
      {{esc, "F", ctrlX, ctrlX, ctrlX, ctrlX, ctrlX}, "610010", 1, 4},
      {{esc, "F", down, up, up}, "610010", 1, 0},
      {{esc, "F", up, enter}, "6100", 1, 0},  // no current item: Enter closes the pull-down
      {{esc, "F", up, enter, enter}, "610010", 1, 0},
  };
  for (const Case& c : cases) {
    Fresh();
    Type(c.keys);
    // Names the case when an expectation fails, as the table has no titles of its own.
    SCOPED_TRACE("after " + std::to_string(c.keys.size()) + " keys, path " + c.path);
    EXPECT_EQ(h->state.menuPath, c.path);
    EXPECT_EQ(h->state.menus.top.selection, c.topSelection);
    EXPECT_EQ(h->state.menus.file.selection, c.fileSelection);
  }
}

TEST_F(DispatcherTest, RightInAPullDownReplacesIt) {
  Type({std::string(KeyEsc), "P"});
  EXPECT_EQ(Row(h->state, 4, 32, 40), " Current ");
  Type({std::string(KeyRight)});
  // Columns 31 to 41 take in the frame as well as the text, so no edge of the old pull-down may be
  // left behind.
  EXPECT_EQ(Row(h->state, 4, 31, 41), std::string(11, '1')) << "the Print pull-down is gone";
  EXPECT_EQ(Row(h->state, 4, 3, 9), " Load  ");
  // The bar's highlight moves along with the pull-down, from Print at column 34 to File at column
  // 4.
  EXPECT_TRUE(Highlighted(2, 4));
  EXPECT_FALSE(Highlighted(2, 34));
}

TEST_F(DispatcherTest, TheMenuMenuSwitchesTheTable) {
  const std::pair<const char*, const char*> cases[] = {{"M", "61"}, {"C", "69"}, {"I", "63"},
                                                       {"U", "64"}, {"N", "65"}, {"S", "66"},
                                                       {"T", "67"}, {"A", "68"}, {"W", "62"}};
  for (const auto& [key, code] : cases) {
    Fresh();
    h->state.menuPath = "63";  // start from another table so each switch is a change
    Type({std::string(KeyEsc), "M", key});
    EXPECT_EQ(h->state.menuPath, code) << key;
    // The last call shows where the program is waiting, so it has to be in the browser of the
    // chosen table.
    EXPECT_EQ(calls.back(), std::string("browse ") + code) << key;
    // The first cell of row 2 carries the table's digit: code 69 is drawn as '9'.
    EXPECT_EQ(Row(h->state, 2, 1, 1),
              std::string(1, static_cast<char>('0' + std::stoi(code) - 60)));
    EXPECT_EQ(Row(h->state, 1, 2, 18), kHint);
  }
  // Enter on a moved highlight, and the menu reopens on it.
  Fresh();
  Type({std::string(KeyEsc), "M", std::string(KeyDown), std::string(KeyDown),
        std::string(KeyEnter)});
  EXPECT_EQ(h->state.menuPath, "63");
  Type({std::string(KeyEsc), "M"});
  EXPECT_TRUE(Highlighted(6, 13)) << "INT ch is current";
}

// Hears what the dispatcher tells the keeper of the user's work.
class ImageEvents final : public ImageWatch {
 public:
  // Left out of the record, so the expected lists hold only what a command reports.
  void BeforeKeyWait(const ProgramState&) override {}
  void MatchesFile(const ProgramState&) override { events.push_back("file"); }
  void MatchesRadio(const ProgramState&, bool readFromRadio) override {
    events.push_back(readFromRadio ? "from radio" : "to radio");
  }
  void Replaced(const ProgramState& state, const MemoryImage& before,
                std::string_view command) override {
    // The file name is taken at the moment of the call, which lets a test see whether the report
    // came before or after the name changed. The suffix makes a report without a real change
    // differ from the expected text.
    events.push_back("replaced by " + std::string(command) + " in " + state.currentFileName +
                     (before.Raw() == state.image.Raw() ? ", the same" : ""));
  }
  void WriteFailed(const ProgramState&, int block, int blockCount) override {
    events.push_back("failed at " + std::to_string(block) + " of " + std::to_string(blockCount));
  }
  std::vector<std::string> events;
};

// Plays success, failure and a selection given up for the four commands and compares what the
// watch hears. The order counts too: a replaced memory is reported before its match with the file
// or the radio.
TEST_F(DispatcherTest, TheImageMeetsAFileOrARadioOnlyWhenTheCommandSucceeded) {
  const std::string esc(KeyEsc);
  const std::vector<std::string> load = {esc, "F", "L"}, save = {esc, "F", "S"},
                                 in = {esc, "C", "I"}, out = {esc, "C", "O"};
  // The selected file is BOAT.QLX, yet the old name is expected: the report comes before the new
  // name is taken over.
  const std::string replacedByLoad = "replaced by Load in NONAME.QLX";
  struct Case {
    std::vector<std::string> keys;
    // Results of the three recorders: file selection, file action and transfer. The clone cases
    // never open the file selection, so their 1 has no effect.
    int select, file, clone;
    bool changes;
    int blocksSent;
    std::vector<std::string> events;
  };
  // A failure brings no "file", "from radio" or "to radio". A Clone Out that failed is reported
  // only once blocks have gone out: 12 sent gives "failed at 12 of 29", and 0 sent gives nothing.
  const Case cases[] = {
      {load, 0, 0, 0, false, 0, {"file"}},
      {load, 0, 0, 0, true, 0, {replacedByLoad, "file"}},
      {load, 0, 78, 0, true, 0, {replacedByLoad}},  // what a failed Load left is not the file's
      {load, 0, 53, 0, false, 0, {}},
      {load, 1, 0, 0, false, 0, {}},
      {save, 0, 0, 0, false, 0, {"file"}},
      {save, 0, 61, 0, false, 0, {}},
      {in, 1, 0, 0, false, 0, {"from radio"}},
      {in, 1, 0, 0, true, 0, {"replaced by Clone In in NONAME.QLX", "from radio"}},
      {in, 1, 0, 77, true, 0, {}},
      {out, 1, 0, 0, false, 29, {"to radio"}},
      {out, 1, 0, 1, false, 0, {}},
      {out, 1, 0, 77, false, 0, {}},  // nothing went out: the radio is as it was
      {out, 1, 0, 77, false, 12, {"failed at 12 of 29"}},
  };
  for (const Case& c : cases) {
    Fresh();
    ImageEvents watch;
    // The state holds only a pointer, so the watch must live until Type has returned; the next
    // Fresh replaces the state that points to it.
    h->state.imageWatch = &watch;
    selectResult = c.select;
    fileResult = c.file;
    cloneResult = c.clone;
    changesImage = c.changes;
    blocksSent = c.blocksSent;
    Type(c.keys);
    EXPECT_EQ(watch.events, c.events)
        << c.keys.back() << " " << c.file << " " << c.clone << " " << c.blocksSent;
  }
}

// An end requested in the middle of a transfer has to wait: first the watch hears that the radio
// was written, then the program ends with the requested status.
TEST_F(DispatcherTest, AnEndAskedForDuringACloneOutComesOnceItIsDone) {
  ImageEvents watch;
  h->state.imageWatch = &watch;
  actions.cloneTransfer = [](ProgramState& s, CloneMode) {
    // 143 is 128 + 15, the usual exit status for SIGTERM.
    s.pendingEnd = 143;  // SIGTERM while the radio was being written
    return 0;
  };
  h->terminal.Script({std::string(KeyEsc), "C", "O"});
  // No end of ours gives -1, so it shows that EndProgram never came.
  int status = -1;
  try {
    for (;;) DispatchStep(h->state, actions);
  } catch (const EndProgram& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 143);
  EXPECT_EQ(watch.events, std::vector<std::string>{"to radio"});  // the history first
  // The request is used up when the end is thrown, so it cannot end the program a second time.
  EXPECT_FALSE(h->state.pendingEnd.has_value());
}

// Quit works by its letter whether or not another item is current, and Ctrl+C works from the
// table, from a pull-down and from the port box.
TEST_F(DispatcherTest, QuitAndCtrlCEndTheProgramAtOnce) {
  const std::string esc(KeyEsc), ctrlC(KeyCtrlC);
  const std::vector<std::string> roads[] = {
      {esc, "F", "Q"},
      {esc, "f", std::string(KeyDown), std::string(KeyUp), "q"},
      {esc, "C", ctrlC},
      {esc, "C", "R", ctrlC},
      {ctrlC}};
  for (const auto& keys : roads) {
    Fresh();
    h->state.image.WriteBytes(0x10, Bytes("\x01\x02\x03"));  // unsaved changes do not hold it up
    h->terminal.Script(keys);
    int status = -1;
    try {
      for (;;) DispatchStep(h->state, actions);
    } catch (const EndProgram& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 0) << keys.size() << " keys";
    // With no key left over, the end came on the last key and not on an earlier one.
    EXPECT_EQ(h->terminal.KeysLeft(), 0u);
    // rfind with position 0 tests for a prefix, so this counts the file writes among the calls:
    // quitting saves nothing.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("write", 0) == 0; }),
              0);
  }
}

TEST_F(DispatcherTest, PortBox) {
  const std::string esc(KeyEsc), right(KeyRight), left(KeyLeft);
  Type({esc, "C", "R"});
  // The box is one more level on the path, 33 below the Clone pull-down's 30.
  EXPECT_EQ(h->state.menuPath, "61003033");
  EXPECT_EQ(Row(h->state, 9, 16, 27), "RS-232C Port");
  EXPECT_TRUE(Highlighted(11, 19)) << "the box opens on the port in use";

  Type({right});
  EXPECT_EQ(h->state.serialPortNumber, 2) << "the port follows the highlight at once";
  EXPECT_TRUE(Highlighted(11, 32));
  EXPECT_FALSE(Highlighted(11, 19));
  Type({esc});
  EXPECT_EQ(h->state.menuPath, "610030");
  // Esc closes the box but does not take back the port, which was set when the highlight moved.
  EXPECT_EQ(h->state.serialPortNumber, 2);
  // Columns 15 to 58 are 44 cells.
  EXPECT_EQ(Row(h->state, 11, 15, 58), std::string(44, '1')) << "the box is gone";
  EXPECT_EQ(Row(h->state, 4, 22, 32), " Clone Out ");

  calls.clear();
  Type({"O"});
  EXPECT_NE(std::find(calls.begin(), calls.end(), "clone 3 1428 0001 port 2 4800"), calls.end());

  struct Case {
    std::vector<std::string> keys;
    int port;
    const char* path;
  };
  // Three ports in a ring: Left from 1 gives 3, and three Rights return to 1. A port's digit
  // chooses it and closes the box at once, while 9 names no port and leaves the box open. In the
  // case with "2" and "R" the box closes, is opened again on port 2 and closes with Enter.
  const Case cases[] = {
      {{left}, 3, "61003033"},
      {{left, left}, 2, "61003033"},
      {{right, right, right}, 1, "61003033"},
      {{std::string(KeyUp), std::string(KeyDown)}, 1, "61003033"},
      {{"3"}, 3, "610030"},
      {{"2", "R", std::string(KeyEnter)}, 2, "610030"},
      {{right, std::string(KeyEnter)}, 2, "610030"},
      {{"9"}, 1, "61003033"},
  };
  for (const Case& c : cases) {
    Fresh();
    h->state.serialPortNumber = 1;
    Type({esc, "C", "R"});
    Type(c.keys);
    SCOPED_TRACE(std::string("last key ") + c.keys.back());
    EXPECT_EQ(h->state.serialPortNumber, c.port);
    // The box's selection has to agree with the port whichever way it was chosen, by arrow or by
    // digit.
    EXPECT_EQ(h->state.menus.port.selection, c.port);
    EXPECT_EQ(h->state.menuPath, c.path);
  }
  // Reopened, the box shows the port chosen last.
  Fresh();
  Type({esc, "C", "R", "3", "R"});
  // The ports stand 13 columns apart, at 19, 32 and 45, so this is port 3.
  EXPECT_TRUE(Highlighted(11, 45));
}

// The current file name is taken over only after both the selection and the file action have
// returned 0. After either fails, the old name stays.
TEST_F(DispatcherTest, LoadAndSaveChangeTheFileNameOnlyWhenTheyWork) {
  struct Case {
    const char* command;
    int selectResult;
    int fileResult;
    const char* fileName;
    // nullptr when the selection was given up and no file may be touched.
    const char* fileCall;
  };
  const Case cases[] = {
      {"L", 0, 0, "BOAT.QLX", "read BOAT.QLX"},     {"L", 0, 53, "NONAME.QLX", "read BOAT.QLX"},
      {"L", 1, 0, "NONAME.QLX", nullptr},           {"S", 0, 0, "BOAT.QLX", "write BOAT.QLX"},
      {"S", 0, 61, "NONAME.QLX", "write BOAT.QLX"}, {"S", 27, 0, "NONAME.QLX", nullptr},
  };
  for (const Case& c : cases) {
    Fresh();
    selectResult = c.selectResult;
    fileResult = c.fileResult;
    Type({std::string(KeyEsc), "F", c.command});
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.selectResult) + " " +
                 std::to_string(c.fileResult));
    EXPECT_EQ(h->state.currentFileName, c.fileName);
    // "none" is never recorded, so the search finds nothing and both sides are false when no call
    // is expected.
    EXPECT_EQ(
        std::find(calls.begin(), calls.end(), c.fileCall ? c.fileCall : "none") != calls.end(),
        c.fileCall != nullptr);
    EXPECT_EQ(h->state.menuPath, "61");
    // Load rebuilds the table even when the file failed to load.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "build 61") != calls.end(),
              std::string(c.command) == "L");
    // Row 25 shows either the error or the current file name, so a failure must put its text
    // there.
    if (c.fileResult != 0) {
      const std::string error = "ERROR: " + ErrorText(h->state, c.fileResult);
      EXPECT_EQ(Row(h->state, 25, 1, static_cast<int>(error.size())), error);
    } else {
      EXPECT_EQ(Row(h->state, 25, 1, static_cast<int>(std::string(c.fileName).size())), c.fileName);
    }
  }
}

// Starts from paths with unknown codes, letters, half a code or nothing at all. One step has to
// cut the path back to a part it knows, as from "610055" to "6100", or fall back to table 61.
TEST_F(DispatcherTest, PathsNoScriptOfOursMakesDoNotHang) {
  struct Case {
    const char* path;
    const char* after;
  };
  const Case cases[] = {
      {"6199", "61"}, {"610055", "6100"}, {"99", "61"}, {"61XY", "61"}, {"6", "61"},
      {"", "61"},     {"11", "61"},       {"41", "61"}, {"6141", "61"},
  };
  for (const Case& c : cases) {
    Fresh();
    h->state.menuPath = c.path;
    // One step, with only Esc to give should any menu read a key.
    h->terminal.Script({std::string(KeyEsc)});
    try {
      // The step must stop once the path is mended: had it gone on to browse table 61, the Esc
      // would have left "6100" behind.
      DispatchStep(h->state, actions);
    } catch (const test::ScriptEnded&) {
    }
    EXPECT_EQ(h->state.menuPath, c.after) << "from " << c.path;
  }
}

// Digits are read from the left until something else comes: "X1" gives 0 and "1X" gives 1.
// PathCode counts its position from 0, so 4 in "610010" picks the last pair, and a position past
// the end gives 0.
TEST(PathCodeTest, TwoCharactersAsANumber) {
  EXPECT_EQ(LastPathCode("61003033"), 33);
  EXPECT_EQ(LastPathCode("6100"), 0);
  EXPECT_EQ(LastPathCode(""), 0);
  EXPECT_EQ(LastPathCode("6"), 6);
  EXPECT_EQ(LastPathCode("61X1"), 0);
  EXPECT_EQ(LastPathCode("611X"), 1);
  EXPECT_EQ(PathCode("610010", 4), 10);
  EXPECT_EQ(PathCode("610010", 9), 0);
}

// The whole program over the real tables: start-up, then the main loop.
class WholeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { StartUp(h.state, ""); }
  // Runs the main loop until the program ends (its status) or waits for a key the script
  // lacks (-1).
  int Run(std::vector<std::string> keys) {
    h.terminal.Script(std::move(keys));
    try {
      // Called without actions, so the recorders of the other fixture play no part here.
      for (;;) DispatchStep(h.state);
    } catch (const test::ScriptEnded&) {
      return -1;
    } catch (const EndProgram& end) {
      return end.status;
    }
  }
  // Takes whole cells, so a colour left behind counts as a difference just as a wrong character
  // does. Row 25 is left out, which keeps the status text out of the comparison.
  std::vector<Cell> WorkArea() const {
    std::vector<Cell> cells;
    for (int r = 1; r <= 24; ++r)
      for (int c = 1; c <= 80; ++c) cells.push_back(h.state.screen.CellAt(r, c));
    return cells;
  }
  test::Harness h;
};

// Goes through RunProgram instead of a loop of its own, so it also checks that the end of the
// program comes back as a return value.
TEST(WholeProgramRunTest, FileQuitEndsTheProgram) {
  test::Harness h;
  h.terminal.Script({std::string(KeyEsc), "F", "Q"});
  EXPECT_EQ(RunProgram(h.state, ""), 0);
  EXPECT_EQ(h.terminal.KeysLeft(), 0u);
}

TEST_F(WholeProgramTest, ClosedMenusLeaveTheTableAsItWas) {
  // Must end in a wait for a key, or there would be no finished table to compare with later.
  ASSERT_EQ(Run({}), -1);
  const std::vector<Cell> table = WorkArea();
  EXPECT_EQ(Row(h.state, 1, 2, 18), kHint);

  const std::string esc(KeyEsc);
  // Right moves the port from 1 to 2, which the last check of this round relies on.
  Run({esc, "C", "R", std::string(KeyRight)});
  EXPECT_EQ(h.state.menuPath, "61003033");
  EXPECT_NE(WorkArea(), table);
  // The first Esc closes the port box and the second the Clone pull-down, leaving the bar.
  Run({esc, esc});
  EXPECT_EQ(h.state.menuPath, "6100");
  Run({esc});
  EXPECT_EQ(h.state.menuPath, "61");
  EXPECT_EQ(WorkArea(), table) << "every cell under the menus is back";
  // The port is a setting and not part of the picture, so closing the menus does not undo it.
  EXPECT_EQ(h.state.serialPortNumber, 2);

  // A detour over table 63 makes the return build table 61 afresh, and the result must still match
  // cell for cell.
  Run({esc, "M", "I"});
  EXPECT_EQ(h.state.menuPath, "63");
  EXPECT_NE(WorkArea(), table);
  Run({esc, "m", "m"});
  EXPECT_EQ(h.state.menuPath, "61");
  EXPECT_EQ(WorkArea(), table) << "back on the memory channel table";
}

}  // namespace
}  // namespace sw7240
