// SPDX-License-Identifier: GPL-3.0-or-later
// The real platforms: one object that owns every real service and hands the program (or the
// command line) its interfaces. main builds one, and it gives everything back when destroyed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/clock.h"
#include "platform/command_shell.h"
#include "platform/dos_files.h"
#include "platform/line_trace.h"
#include "platform/open_files.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/serial_port.h"
#include "platform/state_folder.h"
#include "platform/stop_signals.h"
#include "platform/tty_terminal.h"

namespace sw7240 {

// The drives of SW7240_DRIVES over the working directory; each ignored entry is named on
// stderr.
DosFiles EnvironmentDosFiles();
// The trace SW7240_TRACE names, if set and not empty; one that cannot be written is told on
// stderr and none is kept.
std::unique_ptr<LineTrace> LineTraceFromEnvironment();

struct RealPlatform {
  // Takes the terminal (throws std::runtime_error with a message for the user when it cannot).
  RealPlatform() = default;
  Platform Interfaces();

  SystemClock clock;
  StateFolder stateFolder{[](const char* name) { return std::getenv(name); }, clock};
  DosFiles files = EnvironmentDosFiles();  // before the terminal: it may warn on stderr
  // SW7240_TRACE: every byte of the clone lines (before the terminal too).
  std::unique_ptr<LineTrace> trace = LineTraceFromEnvironment();
  TtyTerminal terminal{clock};
  SystemSerialPorts serial;
  std::unique_ptr<Printer> printer = MakePrinterFor(std::getenv("SW7240_PRINTER"));
  std::unique_ptr<CommandShell> shell = MakeUserCommandShell(std::getenv("SHELL"));
};

// The command line's real platform: the system clock, the file system with drive C at "/"
// and the working directory as its current one, termios serial ports, and Ctrl+C, SIGTERM
// and SIGHUP read from a signalfd. No terminal: the options draw no screen.
struct RealCliPlatform {
  RealCliPlatform();
  Platform Interfaces();

  SystemClock clock;
  StateFolder stateFolder{[](const char* name) { return std::getenv(name); }, clock};
  DosFiles files;
  SystemSerialPorts serial;
  SignalfdStopSignals stops;
  ProcessOpenFiles openFiles;
};

// True when standard input and output are terminals; otherwise says so in one line on err.
bool StandardStreamsAreTerminal(std::FILE* err);
// Whether standard error is a terminal, and its width now: COLUMNS when it is a number, as
// for ls, else what the terminal says, else 80.
bool StandardErrorIsTerminal();
int StandardErrorColumns();

}  // namespace sw7240
