// The options on the real platform: the process's streams, the system clock.
#include <unistd.h>

#include <iostream>

#include "cli/cli_runner.h"
#include "platform/clock.h"

namespace sw7240 {

int RunCliOptionsOnRealPlatform(const std::vector<std::string>& words) {
  SystemClock clock;
  CliPlatform platform;
  platform.clock = &clock;
  CliStreams streams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  const int status = RunCliOptions(words, platform, streams);
  std::cout.flush();
  return std::cout.good() ? status : 1;
}

}  // namespace sw7240
