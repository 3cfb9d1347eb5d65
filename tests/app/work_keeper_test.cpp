// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/work_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup.h"
#include "base/keys.h"
#include "core/state.h"
#include "files/clone_file.h"
#include "platform/serial_port.h"
#include "platform/state_folder.h"
#include "radio/images.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

// Drives a WorkKeeper through edits, saves, radio transfers, crashes and program ends, then reads
// the state folder to see which copies of the memory image it kept, under what names, and what its
// farewell says. The fixture shares one program state, one temporary folder and serial ports that
// cannot be opened. A test calls Start on the image as it stands, changes the image, reports
// events such as MatchesFile or MatchesRadio, and calls End before it reads the farewell. Copies
// are judged by comparing their content with the clone text of the image at the moment that
// matters.
class NamedPorts final : public SerialPorts {
 public:
  LineOpen Open(const std::string&, int, int) override {
    LineOpen none;
    none.error = 68;
    none.reason = "no radio here";
    return none;
  }
  // Port 2 alone has a device, so a copy's name can carry ttyUSB1 for it, while port 1 has to fall
  // back to COM1.
  std::string PortName(int port) const override {
    return port == 2 ? "/dev/ttyUSB1" : std::string();
  }
};

class WorkKeeperTest : public ::testing::Test {
 protected:
  WorkKeeperTest() {
    h.state.image = test::BlankImage();
    h.state.platform.serial = &ports;
    h.state.currentFileName = "BOAT.QLX";
  }
  std::string Text() const { return CloneFileText(h.state.image, "14280001"); }
  // One byte carries every edit, so equal values give equal images: Edit(0) after Edit(7) restores
  // the blank image.
  void Edit(int value) { h.state.image.WriteBytes(0x100, Bytes(1, static_cast<char>(value))); }
  // Names that ParseCopyName rejects are left out. The sort is needed because a directory is
  // listed in no fixed order and the tests index the result. A folder not yet created counts as
  // empty.
  std::vector<std::string> Kept() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(state)) return names;
    KeptCopy copy;
    for (const auto& e : std::filesystem::directory_iterator(state)) {
      const std::string name = e.path().filename().string();
      if (ParseCopyName(name, copy)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Content(const std::string& name) const { return temp.Read("state/" + name); }

  // The order of these members matters: state is built from temp, and folder from both state and
  // the clock in h.
  test::TempDir temp;
  std::string state = temp / "state";
  test::Harness h;
  NamedPorts ports;
  StateFolder folder{test::StateEnvironment(state), h.clock};
};

TEST_F(WorkKeeperTest, KeepsTheImageOnlyWhenItMatchesNoFileAndNoRadio) {
  struct Case {
    const char* what;
    std::function<void(WorkKeeper&, ProgramState&)> steps;
    bool kept;
  };
  auto edit = [this](int v) { return [this, v](WorkKeeper&, ProgramState&) { Edit(v); }; };
  // Runs two steps in order and is itself a step, so calls nest: then(then(edit(7), saved),
  // edit(8)) edits, saves and edits again.
  auto then = [](auto a, auto b) {
    return [a, b](WorkKeeper& k, ProgramState& s) {
      a(k, s);
      b(k, s);
    };
  };
  auto saved = [](WorkKeeper& k, ProgramState& s) { k.MatchesFile(s); };
  auto cloned = [](WorkKeeper& k, ProgramState& s) { k.MatchesRadio(s, true); };
  // A save moves the mark: after saving 7, going back to 0 is an unsaved change. A radio read adds
  // a second match and leaves the file's in place, so both 7 and 0 then count as kept elsewhere.
  const Case cases[] = {
      {"nothing edited", [](WorkKeeper&, ProgramState&) {}, false},
      {"an edit", edit(7), true},
      {"an edit undone", then(edit(7), edit(0)), false},
      {"an edit saved", then(edit(7), saved), false},
      {"saved, edited again", then(then(edit(7), saved), edit(8)), true},
      {"saved, edited back to the start", then(then(edit(7), saved), edit(0)), true},
      {"read from a radio", then(edit(7), cloned), false},
      {"read from a radio, back to the file", then(then(edit(7), cloned), edit(0)), false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(state);
    h.state.image = test::BlankImage();
    WorkKeeper keeper(&folder);
    keeper.Start(h.state);
    c.steps(keeper, h.state);
    // Taken before End, so the copy is compared with the image as the steps left it.
    const std::string text = Text();
    keeper.End(h.state);
    // The radio cases also leave a history copy in the folder, so only recovery copies are counted
    // here.
    std::vector<std::string> recovery;
    for (const std::string& name : Kept()) {
      if (name.find("_recovery_") != std::string::npos) recovery.push_back(name);
    }
    if (!c.kept) {
      EXPECT_TRUE(recovery.empty()) << c.what;
      EXPECT_EQ(keeper.Farewell(), "") << c.what;
      continue;
    }
    ASSERT_EQ(recovery.size(), 1u) << c.what;
    EXPECT_NE(recovery[0].find("_recovery_BOAT.QLX_OFF"), std::string::npos) << recovery[0];
    EXPECT_EQ(Content(recovery[0]), text) << c.what;
    EXPECT_EQ(keeper.Farewell(),
              "sw7240: the unsaved changes are kept in " + state + "/" + recovery[0] + "\n");
  }
}

TEST_F(WorkKeeperTest, ACrashKeepsTheImageOfTheLastKeyWait) {
  WorkKeeper keeper(&folder);
  keeper.Start(h.state);
  // This call readies the copy that WriteRescueCopy writes later; the rescue itself is given no
  // state and cannot look at the image.
  keeper.BeforeKeyWait(h.state);
  testing::internal::CaptureStderr();
  WriteRescueCopy();  // nothing edited: nothing readied
  EXPECT_TRUE(Kept().empty());

  Edit(7);
  keeper.BeforeKeyWait(h.state);
  const std::string edited = Text();
  Edit(8);  // after the last key wait: not yet seen
  WriteRescueCopy();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(Kept().size(), 1u);
  EXPECT_EQ(Content(Kept()[0]), edited);

  // Saved since: nothing readied any more.
  keeper.MatchesFile(h.state);
  // The image holds 8 and now matches the file, so this wait withdraws the readied 7. The count
  // stays at 1 from the earlier rescue.
  keeper.BeforeKeyWait(h.state);
  WriteRescueCopy();
  EXPECT_EQ(Kept().size(), 1u);
  // Edited and undone again before the next wait: nothing either.
  Edit(9);
  // Readies 9. The next wait sees 8 again, the saved value, and must drop it.
  keeper.BeforeKeyWait(h.state);
  Edit(8);
  keeper.BeforeKeyWait(h.state);
  WriteRescueCopy();
  EXPECT_EQ(Kept().size(), 1u);
}

TEST_F(WorkKeeperTest, RadioMemoriesGoIntoTheHistoryWithTheirPort) {
  WorkKeeper keeper(&folder);
  keeper.Start(h.state);
  Edit(7);
  h.state.serialPortNumber = 2;
  keeper.MatchesRadio(h.state, false);
  h.state.serialPortNumber = 1;  // no device known: the port's name
  keeper.MatchesRadio(h.state, true);
  keeper.End(h.state);
  // Sorted by name, the from-radio copy comes first although it was made second. Edit 7 reached
  // the radio, so End adds no recovery copy and the count is 2.
  const std::vector<std::string> kept = Kept();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NE(kept[0].find("_from-radio_COM1_OFF"), std::string::npos) << kept[0];
  EXPECT_NE(kept[1].find("_to-radio_ttyUSB1_OFF"), std::string::npos) << kept[1];
  EXPECT_EQ(Content(kept[0]), Text());
  EXPECT_EQ(keeper.Farewell(), "");

  // A folder that cannot be used: said once, at the end.
  const std::string file = temp.Write("blocked", "x");
  // The path names an ordinary file, so no copy can be written under it.
  StateFolder blocked(test::StateEnvironment(file), h.clock);
  WorkKeeper unlucky(&blocked);
  unlucky.Start(h.state);
  unlucky.MatchesRadio(h.state, true);
  // The second failure must not add a second line to the farewell.
  unlucky.MatchesRadio(h.state, true);
  Edit(9);
  unlucky.End(h.state);
  // The slash binds before the plus, so the path is joined first. The newline at the end closes
  // each farewell line that uses this text.
  const std::string problem = "the state folder " + temp / "blocked" + " is not a folder\n";
  EXPECT_EQ(unlucky.Farewell(),
            "sw7240: the memory read from the radio is not in the history: " + problem +
                "sw7240: the unsaved changes could not be kept: " + problem);
}

TEST_F(WorkKeeperTest, EditsThatALoadOrCloneInReplacesAreKeptFirst) {
  struct Case {
    const char* command;
    bool edited;
  };
  for (const Case& c : {Case{"Load", true}, Case{"Clone In", true}, Case{"Load", false}}) {
    std::filesystem::remove_all(state);
    h.state.image = test::BlankImage();
    WorkKeeper keeper(&folder);
    keeper.Start(h.state);
    if (c.edited) Edit(7);
    const MemoryImage before = h.state.image;
    const std::string edits = Text();
    // A different byte from the one Edit writes, so the image after the replacement differs from
    // the edited one and the content check can tell which was kept.
    h.state.image.WriteBytes(0x10, Bytes(1, '\x42'));  // what the file or the radio held
    // Called once the new image is in place, with the old one passed in. MatchesFile follows so
    // that End finds nothing unsaved in the new image.
    keeper.Replaced(h.state, before, c.command);
    keeper.MatchesFile(h.state);
    keeper.End(h.state);
    const std::vector<std::string> kept = Kept();
    if (!c.edited) {
      EXPECT_TRUE(kept.empty()) << "nothing to keep of an image that was saved";
      EXPECT_EQ(keeper.Farewell(), "");
      continue;
    }
    ASSERT_EQ(kept.size(), 1u) << c.command;
    EXPECT_NE(kept[0].find("_recovery_BOAT.QLX_OFF_"), std::string::npos) << kept[0];
    EXPECT_EQ(Content(kept[0]), edits);
    EXPECT_EQ(keeper.Farewell(), "sw7240: the unsaved changes that the " + std::string(c.command) +
                                     " replaced are kept in " + state + "/" + kept[0] + "\n");
  }
}

TEST_F(WorkKeeperTest, AFailedCloneOutIsKeptMarkedWithTheBlock) {
  WorkKeeper keeper(&folder);
  keeper.Start(h.state);
  h.state.serialPortNumber = 2;
  keeper.WriteFailed(h.state, 12, 29);
  const std::vector<std::string> kept = Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].find("_to-radio-failed-at-12-of-29_ttyUSB1_OFF_"), std::string::npos)
      << kept[0];
  EXPECT_EQ(Content(kept[0]), Text());
  // Not the radio's memory: an end still keeps edits as a recovery copy.
  Edit(7);
  // The failed transfer did not count as a match, so the edit adds a recovery copy to the marked
  // one.
  keeper.End(h.state);
  EXPECT_EQ(Kept().size(), 2u);
}

TEST_F(WorkKeeperTest, TheFarewellNeverPrintsAControlCharacter) {
  // The escape character sits in the folder's own path, which the farewell has to name; the notice
  // brings a second one and a bell.
  const std::string odd = temp / "st\x1b[2Jate";
  StateFolder oddFolder(test::StateEnvironment(odd), h.clock);
  h.state.notices.push_back("a notice naming \x1b]0;title\a");
  WorkKeeper keeper(&oddFolder);
  keeper.Start(h.state);
  Edit(7);
  keeper.End(h.state);
  const std::string& said = keeper.Farewell();
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
  EXPECT_EQ(said.find('\a'), std::string::npos) << said;
  // The path appears in the shell's $'...' quoting, with the escape character (27) spelled as
  // octal \033.
  EXPECT_NE(said.find("kept in $'" + temp.path() + "/st\\033[2Jate/"), std::string::npos) << said;
}

TEST_F(WorkKeeperTest, TheProgramKeepsAnEditEndedByCtrlC) {
  h.state.platform.stateFolder = &folder;
  // Space changes the cell that Right moved to, and Ctrl-C ends the run with that edit unsaved.
  h.terminal.Script({std::string(KeyRight), std::string(KeySpace), std::string(KeyCtrlC)});
  std::string farewell;
  EXPECT_EQ(RunProgram(h.state, "", farewell), 0);
  const std::vector<std::string> kept = Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(Content(kept[0]), Text());
  EXPECT_EQ(farewell, "sw7240: the unsaved changes are kept in " + state + "/" + kept[0] + "\n");
  // The state outlives the run, so it must not go on pointing at a watcher from it.
  EXPECT_EQ(h.state.imageWatch, nullptr);
}

}  // namespace
}  // namespace sw7240
