// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program's own options (see cli/options.h) without drawing a screen.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sw7240 {

struct CliStreams {
  std::ostream& out;  // results
  std::ostream& err;  // messages, progress
  bool errIsTerminal = false;
  std::function<int()> errColumns = {};  // the terminal's width now; none: 80
};

// Exit status: 0 done, 1 the work failed (the reason on err), 2 wrong or missing arguments.
// The options reach the world through platform: clone data files and CSV files through
// files (paths as the shell gives them: drive C is "/"), the clone options the device of
// --port (or COM1's) through serial, and the user's request to stop through stops.
int RunCliOptions(const std::vector<std::string>& words, const Platform& platform,
                  CliStreams& streams);

// The same on the real platform and the process's own streams, for main.
int RunCliOptionsOnRealPlatform(const std::vector<std::string>& words);

}  // namespace sw7240
