// --clone-in and --clone-out: the menus' clone transfer run from the command line, on the
// device of --port (or COM1), for a fleet on several devices side by side.
//
// How it works: each transfer runs CloneTransfer on a program state of its own, in a thread
// of its own, with a terminal that has no screen: its key is Esc once the user pressed
// Ctrl+C (the interrupt descriptor became readable), and the progress the transfer shows on
// its status row is drawn as a bar on standard error when that is a terminal. A Clone In
// writes its file only after the whole transfer succeeded; a Clone Out cannot be
// interrupted, so no radio is left half written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/screen.h"
#include "cli/cli_files.h"
#include "cli/options.h"

namespace sw7240 {

int RunCloneOption(CliSession& session, const CliOptions& options);

// What a transfer's status row says of its progress: "Receiving ooo...." gives 3 of 7.
struct TransferProgress {
  std::string phase;  // "Receiving" or "Sending"
  int done = 0;
  int total = 0;
};
std::optional<TransferProgress> ProgressOfStatus(const std::string& statusRow);

// The progress line for the terminal: what runs, on which devices, a bar, the blocks done of
// each and the seconds left.
std::string ProgressLine(const std::string& title, const std::vector<std::string>& devices,
                         const std::vector<int>& done, int total, double secondsLeft);

}  // namespace sw7240
