// Runs the program's own options (see cli/options.h) without drawing a screen.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace sw7240 {

class Clock;
class DosFiles;

// Where the options reach the world. Clone data files and CSV files are read and written
// through files (paths as the shell gives them: drive C is "/"); the clone options open the
// device of --port, or defaultDevice, through openDevice.
struct CliPlatform {
  DosFiles* files = nullptr;
  Clock* clock = nullptr;
  std::function<SerialOpen(const std::string& device, int speed)> openDevice;
  std::string defaultDevice;  // the device of COM1
  // A descriptor that becomes readable when the user asks to stop (Ctrl+C), made on first
  // use; -1 when there is none.
  std::function<int()> interruptDescriptor;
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
