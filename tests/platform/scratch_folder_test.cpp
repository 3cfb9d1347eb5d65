// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace sw7240 {
namespace {

// Whatever a library leaves in the folder goes with it; the folder is the process's own.
TEST(ScratchFolderTest, PrivateAndRemovedWithWhatItHolds) {
  test::TempDir base;
  const char* before = getenv("TMPDIR");
  // Copy the old value before setenv runs, because the pointer getenv gave may no longer hold it
  // afterwards; later, before only tells whether the variable was set at all.
  const std::string saved = before != nullptr ? before : "";
  // TMPDIR must change before the ScratchFolder is made: the parent_path check below expects the
  // folder directly under base.
  setenv("TMPDIR", base.path().c_str(), 1);
  std::string path;
  {
    ScratchFolder scratch("test");
    ASSERT_TRUE(scratch.Made());
    path = scratch.Path();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), base.path());
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("sw7240-test-", 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The zero byte in the middle, with the length 3 given, shows that ReadFile hands back the
    // whole content and does not stop at a NUL.
    std::ofstream(scratch.FilePath("out.xlsx"), std::ios::binary) << std::string("a\0b", 3);
    std::filesystem::create_directory(path + "/library");
    std::ofstream(path + "/library/scratch") << "x";
    std::string bytes;
    EXPECT_EQ(scratch.ReadFile("out.xlsx", bytes), 0);
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    EXPECT_NE(scratch.ReadFile("missing", bytes), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(path));

  // A TMPDIR that does not exist makes the folder fail with ENOENT instead of landing somewhere
  // else.
  setenv("TMPDIR", (base / "none").c_str(), 1);
  ScratchFolder nowhere("test");
  EXPECT_FALSE(nowhere.Made());
  EXPECT_EQ(nowhere.Error(), ENOENT);
  if (before != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace sw7240
