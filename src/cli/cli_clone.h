// SPDX-License-Identifier: GPL-3.0-or-later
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

// How far one radio is: waiting for its first block, running, or done or failed; its blocks
// count through all its stages.
struct RadioProgress {
  enum State { kWaiting, kRunning, kDone, kFailed };
  State state = kWaiting;
  int blocks = 0;
};

// The progress line, at most columns - 1 characters wide: for one radio what runs, on which
// device, a bar, its blocks of `total` and the seconds left; for a fleet the radios waiting,
// running, done and failed, the slowest radio's blocks and the seconds left (the slowest's).
// Parts give way, the least needed first, until the line fits. secondsLeft < 0: not known.
std::string ProgressLine(const std::string& title, const std::vector<std::string>& devices,
                         const std::vector<RadioProgress>& radios, int total, double secondsLeft,
                         int columns);

}  // namespace sw7240
