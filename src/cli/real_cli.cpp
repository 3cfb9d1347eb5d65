// The options on the real platform and the process's own streams.
#include <unistd.h>

#include <iostream>

#include "cli/cli_runner.h"
#include "platform/real_platform.h"

namespace sw7240 {

int RunCliOptionsOnRealPlatform(const std::vector<std::string>& words) {
  RealCliPlatform real;
  CliStreams streams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  int status = RunCliOptions(words, real.Interfaces(), streams);
  std::cout.flush();
  if (!std::cout.good()) {
    std::cerr << "sw7240: standard output: write error\n";
    status = 1;
  }
  return status;
}

}  // namespace sw7240
