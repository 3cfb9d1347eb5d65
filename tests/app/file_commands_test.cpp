// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_commands.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include "app/startup.h"
#include "files/clone_file.h"
#include "platform/state_folder.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::Harness;
using test::TempDir;

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.UseFiles("A=" + temp.path(), temp.path());
    CreateMemoryImage(h.state);
    for (int a = 0; a < h.state.image.Size(); ++a) h.state.image.WriteByte(a, a & 0xFF);
    saved = h.state.image;
    saved.WriteByte(5, 0xAB);
    temp.Write("boat.qlx", CloneFileText(saved, "14280001"));
    temp.Write("broken.qlx", "14280002\r\n");
  }
  void MarkStatusRow() {
    h.state.screen.MoveCursor(25, 1);
    h.state.screen.Write("before     ");
  }

  TempDir temp;
  Harness h;
  MemoryImage saved;
};

// Load shows "Loading ..." once the file is open, leaves its result in LastError (a pending
// error discarded) and takes the image only from a file that loaded.
TEST_F(FileCommandsTest, LoadShowsProgressAndLeavesTheResult) {
  struct Case {
    const char* name;
    int result;
    const char* statusRow;
    bool loaded;
  };
  const Case cases[] = {
      {"BOAT.QLX", 0, "Loading ...", true},
      {"BROKEN.QLX", 78, "Loading ...", false},
      {"MISSING.QLX", 53, "before     ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MemoryImage before = h.state.image;
    MarkStatusRow();
    h.state.lastError = 5;
    EXPECT_EQ(LoadFile(h.state, c.name), c.result);
    EXPECT_EQ(h.state.lastError, c.result);
    EXPECT_EQ(test::Row(h.state, 25, 1, 11), c.statusRow);
    EXPECT_TRUE(h.state.image.Raw() == (c.loaded ? saved : before).Raw());
    h.state.image = before;
  }
  h.state.platform.files = nullptr;
  EXPECT_EQ(LoadFile(h.state, "BOAT.QLX"), 68);
  EXPECT_EQ(h.state.lastError, 68);
}

// Save shows "Saving ...", leaves its result in LastError and keeps the note on another
// program's save for the end of the program.
TEST_F(FileCommandsTest, SaveShowsProgressAndKeepsTheNotice) {
  const std::string stateDir = temp / "state";
  StateFolder folder(test::StateEnvironment(stateDir), h.clock);
  h.state.platform.stateFolder = &folder;
  ASSERT_EQ(LoadFile(h.state, "BOAT.QLX"), 0);

  MarkStatusRow();
  EXPECT_EQ(SaveFile(h.state, "NONE\\BOAT.QLX"), 76);
  EXPECT_EQ(h.state.lastError, 76);
  EXPECT_EQ(test::Row(h.state, 25, 1, 10), "Saving ...");

  temp.Write("other.tmp", "another program's work");
  ASSERT_EQ(rename((temp / "other.tmp").c_str(), (temp / "boat.qlx").c_str()), 0);
  EXPECT_EQ(SaveFile(h.state, "BOAT.QLX"), 0);
  EXPECT_EQ(h.state.lastError, 0);
  ASSERT_EQ(h.state.notices.size(), 1u);
  EXPECT_NE(h.state.notices[0].find("boat.qlx had changed on disk"), std::string::npos);
  EXPECT_EQ(temp.Read("boat.qlx"), CloneFileText(saved, "14280001"));
}

}  // namespace
}  // namespace sw7240
