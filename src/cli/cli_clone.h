// --clone-in and --clone-out: the menus' clone transfer run from the command line, on the
// device of --port (or COM1), for a fleet on several devices side by side.
//
// How it works: each transfer runs the clone transfer on a program state of its own, in a
// thread of its own, with a terminal that has no screen: its key is Esc once the user pressed
// Ctrl+C (the interrupt descriptor became readable). The transfer's progress listener draws
// a bar on standard error when that is a terminal. A Clone In
// writes its file only after the whole transfer succeeded; a Clone Out cannot be
// interrupted, so no radio is left half written.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_files.h"
#include "cli/options.h"

namespace sw7240 {

int RunCloneOption(CliSession& session, const CliOptions& options);

// The progress line for the terminal: what runs, on which devices, a bar, the blocks done of
// each and the seconds left.
std::string ProgressLine(const std::string& title, const std::vector<std::string>& devices,
                         const std::vector<int>& done, int total, double secondsLeft);

}  // namespace sw7240
