#include "platform/command_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sw7240 {
namespace {

namespace fs = std::filesystem;

TEST(CommandShell, RunsTheInterpreterInTheDirectoryAndWaitsForIt) {
  const fs::path dir = fs::temp_directory_path() / ("sw7240_shell_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "work");
  const fs::path script = dir / "shell.sh";
  {
    std::ofstream s(script);
    // Records where it started, wanders off and fails: none of that may matter.
    s << "#!/bin/sh\npwd > \"" << (dir / "where").string() << "\"\ncd /\nsleep 0.1\nexit 3\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const fs::path before = fs::current_path();

  MakeCommandShell(script.string())->Run((dir / "work").string());

  std::ifstream where(dir / "where");
  std::string line;
  std::getline(where, line);
  EXPECT_EQ(fs::path(line), fs::canonical(dir / "work"));
  EXPECT_EQ(fs::current_path(), before);
  fs::remove_all(dir);
}

TEST(CommandShell, AnInterpreterThatCannotStartJustReturns) {
  MakeCommandShell("/nonexistent/sw7240-shell")->Run("/");
  SUCCEED();
}

}  // namespace
}  // namespace sw7240
