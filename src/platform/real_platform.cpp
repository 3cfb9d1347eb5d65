#include "platform/real_platform.h"

#include <unistd.h>

namespace sw7240 {

Platform RealPlatform::Interfaces() {
  Platform p;
  p.terminal = &terminal;
  p.clock = &clock;
  return p;
}

bool StandardStreamsAreTerminal(std::FILE* err) {
  for (int fd : {0, 1}) {
    if (!isatty(fd)) {
      std::fprintf(err, "sw7240: standard %s is not a terminal; run sw7240 in a terminal window\n",
                   fd == 0 ? "input" : "output");
      return false;
    }
  }
  return true;
}

}  // namespace sw7240
