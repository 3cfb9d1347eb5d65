// SPDX-License-Identifier: GPL-3.0-or-later
// The options on the real platform and the process's own streams.
#include <iostream>

#include "cli/cli_runner.h"
#include "platform/real_platform.h"

namespace sw7240 {

int RunCliOptionsOnRealPlatform(const std::vector<std::string>& words) {
  RealCliPlatform real;
  CliStreams streams{std::cout, std::cerr, StandardErrorIsTerminal(), StandardErrorColumns};
  int status = RunCliOptions(words, real.Interfaces(), streams);
  std::cout.flush();
  if (!std::cout.good()) {
    std::cerr << "sw7240: standard output: write error\n";
    status = 1;
  }
  return status;
}

}  // namespace sw7240
