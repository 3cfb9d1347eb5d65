// SPDX-License-Identifier: GPL-3.0-or-later
// The options on the real platform and the process's own streams.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/cli_runner.h"
#include "platform/real_platform.h"

namespace sw7240 {

namespace {

// The width of standard error's terminal: COLUMNS when it is a number, as for ls, else what
// the terminal says, else 80.
int TerminalColumns() {
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && value > 0 && value < 10000)
      return static_cast<int>(value);
  }
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

int RunCliOptionsOnRealPlatform(const std::vector<std::string>& words) {
  RealCliPlatform real;
  CliStreams streams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1, TerminalColumns};
  int status = RunCliOptions(words, real.Interfaces(), streams);
  std::cout.flush();
  if (!std::cout.good()) {
    std::cerr << "sw7240: standard output: write error\n";
    status = 1;
  }
  return status;
}

}  // namespace sw7240
