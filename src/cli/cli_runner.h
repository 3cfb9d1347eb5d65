// Runs the program's own options (see cli/options.h) without drawing a screen.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sw7240 {

class Clock;
class DosFiles;
class SerialPorts;

// Where the options reach the world. Clone data files are read and written through files;
// the clone options open the port named by --port, or COM1 through serial.
struct CliPlatform {
  DosFiles* files = nullptr;
  Clock* clock = nullptr;
  SerialPorts* serial = nullptr;
  int interruptFd = -1;  // readable once the user asks to stop (Ctrl+C), or -1
};

struct CliStreams {
  std::ostream& out;  // results
  std::ostream& err;  // messages, progress
  bool errIsTerminal = false;
};

// Exit status: 0 done, 1 the work failed (the reason on err), 2 wrong or missing arguments.
int RunCliOptions(const std::vector<std::string>& words, const CliPlatform& platform,
                  CliStreams& streams);

// The same on the real platform and the process's own streams, for main.
int RunCliOptionsOnRealPlatform(const std::vector<std::string>& words);

}  // namespace sw7240
