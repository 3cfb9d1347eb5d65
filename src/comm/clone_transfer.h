// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's Clone Out and Clone In: the clone engine on the line of the port chosen in
// Clone > RS-232C, with Esc read from the terminal while it waits, its progress on the status
// line and its result left in LastError as the designed error numbers.
#pragma once

#include "comm/clone_engine.h"
#include "core/state.h"

namespace sw7240 {

// The status line as a listener: "Receiving ", "Sending " or "Clone Out finishing ", one "o"
// per block of n and a full stop per block to go, shown on the terminal at once.
CloneProgressListener StatusLineProgress(ProgramState& state);

// Runs a Clone In or Clone Out on the port of SerialPortNumber. Returns 0, 1 (ended by the
// user with Esc, which a Clone Out ignores once it has begun) or 77, and leaves it in
// LastError. An end of the program asked for meanwhile (Ctrl+C, SIGTERM, SIGHUP, the terminal
// gone) ends a Clone In at once (EndProgram; the image stays as it was); a Clone Out runs to
// its end first and leaves the end's exit status in state.pendingEnd for the caller to end
// with. SW7240_TRACE (the platform's trace) records every byte of the line.
int CloneTransfer(ProgramState& state, CloneMode mode);
// The same with other timings.
int CloneTransfer(ProgramState& state, CloneMode mode, const CloneTiming& timing);

}  // namespace sw7240
