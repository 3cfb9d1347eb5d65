// SPDX-License-Identifier: GPL-3.0-or-later
// --clone-in and --clone-out: the menus' clone transfer run from the command line, on the
// device of --port (or COM1), for a fleet on several devices side by side.
//
// How it works: each radio runs in a thread of its own, each transfer the clone engine on a
// line of its own, with a cancel token that a stop (Ctrl+C, SIGTERM, SIGHUP on the stop
// descriptor) sets; the progress of every radio is drawn as one line on standard error when
// that is a terminal. A Clone In writes its file only when all blocks arrived. A Clone Out
// cannot be interrupted, so no radio is left half written; a radio of a fleet is read first,
// so that it keeps its own DSC ID and ATIS ID (the file is one vessel's), and Ctrl+C then
// skips the radios not yet being written and the read-backs of --verify.
//
// This file holds the fleet and the radios' identities; cli_clone_transfer runs one transfer
// and draws the progress, cli_clone_report keeps the --report.
#pragma once

#include "cli/cli_files.h"
#include "cli/options.h"

namespace sw7240 {

int RunCloneOption(CliSession& session, const CliOptions& options);

}  // namespace sw7240
