// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace sw7240 {
namespace {

void (*HandlerOf(int signal))(int) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

TEST(SignalWatchTest, SignalsArriveThroughThePipeInOrder) {
  SignalWatch watch;
  raise(SIGWINCH);
  raise(SIGTERM);  // handled in the program's flow: the test goes on
  EXPECT_EQ(watch.Take(), (std::vector<int>{SIGWINCH, SIGTERM}));
  EXPECT_TRUE(watch.Take().empty());
}

TEST(SignalWatchTest, PreviousHandlersComeBack) {
  for (int signal :
       {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGXCPU, SIGWINCH, SIGTSTP, SIGSEGV, SIGABRT, SIGTRAP}) {
    const auto before = HandlerOf(signal);
    {
      SignalWatch watch;
      EXPECT_NE(HandlerOf(signal), before) << signal;
    }
    EXPECT_EQ(HandlerOf(signal), before) << signal;
  }
}

// A child arms the rescue with a pipe for a terminal, then dies of the signal; the pipe
// must hold the reset bytes and the child must have taken the signal's default action.
struct Death {
  int signal;
  bool twice;  // a second termination signal before the program handled the first
};

TEST(SignalWatchTest, FatalSignalsGiveTheTerminalBackFirst) {
  for (const Death death :
       {Death{SIGSEGV, false}, Death{SIGABRT, false}, Death{SIGBUS, false}, Death{SIGQUIT, false},
        Death{SIGTRAP, false}, Death{SIGTERM, true}, Death{SIGHUP, true}, Death{SIGUSR1, true},
        Death{SIGALRM, true}, Death{SIGXFSZ, true}, Death{SIGPWR, true}}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      SignalWatch watch;
      termios modes{};
      ArmTerminalRescue(fds[1], fds[1], modes, "\x1B[?1049l");
      if (death.twice) raise(death.signal);
      raise(death.signal);
      _exit(0);  // not reached
    }
    close(fds[1]);
    std::string written;
    char buffer[64];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
      written.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << death.signal;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), death.signal);
    }
    EXPECT_EQ(written, "\x1B[?1049l") << death.signal;
  }
}

TEST(SignalWatchTest, DisarmedRescueWritesNothing) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  termios modes{};
  ArmTerminalRescue(fds[1], fds[1], modes, "reset");
  DisarmTerminalRescue();
  RescueTerminal();
  ArmTerminalRescue(fds[1], fds[1], modes, "again");
  RescueTerminal();
  DisarmTerminalRescue();
  close(fds[1]);
  char buffer[16] = {};
  EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "again");
  close(fds[0]);
}

}  // namespace
}  // namespace sw7240
