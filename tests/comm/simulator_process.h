// SPDX-License-Identifier: GPL-3.0-or-later
// The radio simulator tool run as a child process on its own pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace sw7240::test {

class SimulatorProcess {
 public:
  // Starts the radio_sim binary at `program` with `args` and reads the device path it
  // prints; device() is empty when it did not start within a few seconds.
  SimulatorProcess(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> words = TargetRunner();
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    pollfd fd{out[0], POLLIN, 0};
    while (pid_ > 0 && line.find('\n') == std::string::npos && poll(&fd, 1, 5000) > 0) {
      char c;
      if (read(out[0], &c, 1) != 1) break;
      line.push_back(c);
    }
    stdout_ = out[0];
    if (line.size() > 1 && line.back() == '\n') device_ = line.substr(0, line.size() - 1);
  }
  // A cross build's tests run under an emulator (qemu-user), which has to start the simulator
  // too: the words of SW7240_TARGET_RUNNER, joined by "|"; none in a native build.
  static std::vector<std::string> TargetRunner() {
    std::vector<std::string> words;
    std::string runner = SW7240_TARGET_RUNNER;
    for (size_t start = 0; !runner.empty() && start <= runner.size();) {
      const size_t end = std::min(runner.find('|', start), runner.size());
      words.push_back(runner.substr(start, end - start));
      start = end + 1;
    }
    return words;
  }
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  ~SimulatorProcess() { Stop(); }

  // Stops it (SIGTERM) and gives its exit status, or -1.
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (stdout_ >= 0) close(stdout_);
    stdout_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

  const std::string& device() const { return device_; }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  int status_ = -1;
  std::string device_;
};

}  // namespace sw7240::test
