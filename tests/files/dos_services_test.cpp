// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dos_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/command_shell.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::Harness;
using test::TempDir;

// Checks drive selection, current directories and the shell call against real folders in a
// temporary directory. SetUp maps the drives before a test body runs and makes the folder of A the
// working directory, so a test begins at the root of A. Calls go through h.state, and results are
// read back from return values, lastError, h.files and the terminal's event list.
class DosServicesTest : public ::testing::Test {
 protected:
  // Drives A and D are folders of the temp dir, E a folder that is not there; C is "/".
  void SetUp() override {
    tmp.MakeDir("a/sub/deep");
    tmp.MakeDir("d");
    h.UseFiles("A=" + (tmp / "a") + ";D=" + (tmp / "d") + ";E=" + (tmp / "gone"), tmp / "a");
  }
  // Walks the 26 slots of driveAvailable, slot 0 being A, so the letters come out in alphabetical
  // order.
  std::string Available() const {
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c) {
      if (h.state.driveAvailable[static_cast<size_t>(c - 'A')]) letters.push_back(c);
    }
    return letters;
  }
  TempDir tmp;
  Harness h;
};

TEST_F(DosServicesTest, DriveTableHoldsTheMappedDrivesThatExist) {
  BuildDriveTable(h.state);
  EXPECT_EQ(Available(), "ACD");
  EXPECT_EQ(GetCurrentDrive(h.state), 'A');
}

TEST_F(DosServicesTest, CurrentDirectoryAndDriveSelection) {
  std::string path = "unchanged";
  EXPECT_EQ(GetCurrentDirectory(h.state, path), 0);
  EXPECT_EQ(path, "\\");
  ASSERT_EQ(ChangeDirectory(h.state, "SUB\\Deep"), 0);  // names match in any case
  EXPECT_EQ(GetCurrentDirectory(h.state, path), 0);
  EXPECT_EQ(path, "\\sub\\deep");

  // The drive is accepted in lower case and, further down, with a colon.
  EXPECT_EQ(SelectDrive(h.state, "d"), 0);
  EXPECT_EQ(GetCurrentDrive(h.state), 'D');
  EXPECT_EQ(h.state.lastError, 0);
  EXPECT_EQ(SelectDrive(h.state, "A:"), 0);
  EXPECT_EQ(GetCurrentDirectory(h.state, path), 0);
  EXPECT_EQ(path, "\\sub\\deep");  // each drive keeps its own directory

  // A drive whose folder has gone reports it; the path is not read.
  EXPECT_NE(SelectDrive(h.state, "E"), 0);
  // The failed selection does not quietly stay on A: there the directory query would return 0, but
  // it returns 71 too.
  EXPECT_EQ(h.state.lastError, 71);
  path = "kept";
  EXPECT_EQ(GetCurrentDirectory(h.state, path), 71);
  EXPECT_EQ(path, "kept");
}

TEST_F(DosServicesTest, ShellRunsInTheCurrentDirectoryWithTheTerminalGivenBack) {
  ASSERT_EQ(ChangeDirectory(h.state, "\\sub"), 0);
  h.state.screen.Write("table");
  test::FakeCommandShell shell;
  std::vector<std::string> eventsDuring;
  // Copying the event list inside the hook pins the order: only "suspend" may have happened while
  // the shell runs, and "resume" has to come after it.
  shell.during = [&] {
    eventsDuring = h.terminal.events;
    // What the user does there cannot move the program; pretend it did.
    h.files->SelectDrive('D');
  };
  // The state holds a plain pointer, so the shell object must live until RunCommandShell has
  // returned.
  h.state.platform.shell = &shell;

  RunCommandShell(h.state);

  ASSERT_EQ(shell.directories.size(), 1u);
  EXPECT_EQ(shell.directories[0], tmp / "a/sub");
  EXPECT_EQ(eventsDuring, std::vector<std::string>{"suspend"});
  EXPECT_EQ(h.terminal.events, (std::vector<std::string>{"suspend", "resume"}));
  EXPECT_EQ(GetCurrentDrive(h.state), 'A');
  EXPECT_EQ(h.files->CurrentDirectory(), "\\sub");
  // The text written before the call must be gone from the screen afterwards.
  EXPECT_EQ(test::Row(h.state, 1, 1, 5), "     ");
  EXPECT_EQ(h.state.lastError, 0);
}

TEST_F(DosServicesTest, DirectoryRemovedInTheShellIsReportedAndLeftForItsParent) {
  ASSERT_EQ(ChangeDirectory(h.state, "\\sub\\deep"), 0);
  test::FakeCommandShell shell;
  shell.during = [&] { std::filesystem::remove(tmp / "a/sub/deep"); };
  h.state.platform.shell = &shell;

  RunCommandShell(h.state);

  EXPECT_EQ(h.state.lastError, 76);
  EXPECT_EQ(h.files->CurrentDirectory(), "\\sub");
}

TEST_F(DosServicesTest, RealInterpreterStartsInTheCurrentDirectory) {
  ASSERT_EQ(ChangeDirectory(h.state, "sub"), 0);
  // The script records where it started, then changes directory and exits with 7. Neither may
  // affect the program: its directory stays \sub and lastError stays 0.
  const std::string script =
      tmp.Write("bin/shell.sh", "#!/bin/sh\npwd > \"" + (tmp / "where") + "\"\ncd /\nexit 7\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  auto shell = MakeCommandShell(script);
  h.state.platform.shell = shell.get();

  RunCommandShell(h.state);

  EXPECT_EQ(tmp.Read("where"), tmp / "a/sub" + "\n");
  EXPECT_EQ(h.files->CurrentDirectory(), "\\sub");
  EXPECT_EQ(h.state.lastError, 0);
}

}  // namespace
}  // namespace sw7240
