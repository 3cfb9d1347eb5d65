// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/command_shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace sw7240 {

namespace {

class ProcessShell final : public CommandShell {
 public:
  explicit ProcessShell(std::string program) : program_(std::move(program)) {}

  void Run(const std::string& directory) override {
    // Ctrl+C and Ctrl+\ typed in the interpreter reach this process too (same terminal);
    // like system(3), ignore them until the interpreter is gone.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt {
    }, oldQuit{};
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    const pid_t child = ::fork();
    if (child == 0) {
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      sigemptyset(&standard.sa_mask);
      sigaction(SIGINT, &standard, nullptr);
      sigaction(SIGQUIT, &standard, nullptr);
      if (::chdir(directory.c_str()) != 0) {
        // Still give the user a shell, where they started the program.
      }
      const char* argv[] = {program_.c_str(), nullptr};
      ::execvp(program_.c_str(), const_cast<char* const*>(argv));
      ::_exit(127);
    }
    if (child > 0) {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      TakeForeground();
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
  }

 private:
  // An interpreter with job control moves the terminal's foreground to its own process
  // group; bring it back here in case it did not on the way out.
  static void TakeForeground() {
    if (!::isatty(STDIN_FILENO)) return;
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &old);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    sigaction(SIGTTOU, &old, nullptr);
  }

  std::string program_;
};

}  // namespace

std::unique_ptr<CommandShell> MakeCommandShell(std::string program) {
  return std::make_unique<ProcessShell>(std::move(program));
}

std::unique_ptr<CommandShell> MakeUserCommandShell(const char* shellSetting) {
  const std::string program =
      shellSetting == nullptr || *shellSetting == '\0' ? "/bin/sh" : shellSetting;
  return MakeCommandShell(program);
}

}  // namespace sw7240
