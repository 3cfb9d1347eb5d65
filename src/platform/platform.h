// SPDX-License-Identifier: GPL-3.0-or-later
// The platform below the program and the command line, as the program state holds it.
//
// Every interface is reached through these pointers only, so tests can run the real
// program logic with a virtual terminal, a fake clock, temporary folders and a
// simulated radio. A pointer left null means the test does not use that service.
#pragma once

namespace sw7240 {

class Terminal;
class Clock;
class DosFiles;
class SerialPorts;
class Printer;
class CommandShell;
class StopSignals;
class StateFolder;
class LineTrace;
class OpenFiles;

struct Platform {
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  DosFiles* files = nullptr;
  SerialPorts* serial = nullptr;
  Printer* printer = nullptr;
  CommandShell* shell = nullptr;
  StopSignals* stops = nullptr;        // the command line's Ctrl+C, SIGTERM and SIGHUP
  StateFolder* stateFolder = nullptr;  // recovery copies and the radio history
  LineTrace* trace = nullptr;          // every byte of the clone lines (SW7240_TRACE)
  OpenFiles* openFiles = nullptr;      // room for the open files of a fleet
};

}  // namespace sw7240
