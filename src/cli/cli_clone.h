// --clone-in and --clone-out: the menus' clone transfer run from the command line, on the
// device of --port (or COM1), for a fleet on several devices side by side.
//
// How it works: each radio runs in a thread of its own, each transfer CloneTransfer on a
// program state of its own with a terminal that has no screen: its key is Esc once the user
// pressed Ctrl+C (the interrupt descriptor became readable), and the progress the transfer
// shows is drawn as a line on standard error when that is a terminal. A Clone In writes its
// file only when all blocks arrived. A Clone Out cannot be interrupted, so no radio is left
// half written; a radio of a fleet is read first, so that it keeps its own DSC ID and ATIS ID
// (the file is one vessel's), and Ctrl+C then skips the radios not yet being written and the
// read-backs of --verify.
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
