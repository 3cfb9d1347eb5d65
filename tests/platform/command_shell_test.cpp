// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/command_shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::TempDir;

// A stand-in interpreter: notes the folder it runs in, then sends the keyboard's SIGINT and
// SIGQUIT to the program that started it, which must not die of them.
std::string FakeInterpreter(const TempDir& dir) {
  const std::string path = dir.Write("fake-sh",
                                     "#!/bin/sh\n"
                                     "pwd > \"" +
                                         dir / "ran-in" +
                                         "\"\n"
                                         "kill -INT $PPID\n"
                                         "kill -QUIT $PPID\n");
  chmod(path.c_str(), 0755);
  return path;
}

volatile sig_atomic_t noted = 0;
void Note(int) { noted = noted + 1; }

// The test's own handler for SIGINT and SIGQUIT while it lives, the previous ones after.
class NotedSignals {
 public:
  NotedSignals() {
    struct sigaction note {};
    note.sa_handler = Note;
    sigemptyset(&note.sa_mask);
    sigaction(SIGINT, &note, &oldInt_);
    sigaction(SIGQUIT, &note, &oldQuit_);
    noted = 0;
  }
  ~NotedSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  static bool Installed() {
    struct sigaction i {
    }, q{};
    sigaction(SIGINT, nullptr, &i);
    sigaction(SIGQUIT, nullptr, &q);
    return i.sa_handler == Note && q.sa_handler == Note;
  }

 private:
  struct sigaction oldInt_ {
  }, oldQuit_{};
};

TEST(CommandShell, RunsTheInterpreterInTheFolderAndIgnoresTheKeyboardSignalsMeanwhile) {
  TempDir dir;
  const std::string work = dir.MakeDir("work folder");
  NotedSignals signals;
  MakeUserCommandShell(FakeInterpreter(dir).c_str())->Run(work);
  EXPECT_EQ(dir.Read("ran-in"), work + "\n");
  EXPECT_EQ(noted, 0) << "a keyboard signal reached the program while the interpreter ran";
  EXPECT_TRUE(NotedSignals::Installed()) << "the program's handlers did not come back";
}

TEST(CommandShell, AnInterpreterThatCannotStartReturnsWithTheHandlersAsTheyWere) {
  NotedSignals signals;
  MakeCommandShell("/nonexistent/sw7240-shell")->Run("/");
  EXPECT_TRUE(NotedSignals::Installed());
}

}  // namespace
}  // namespace sw7240
