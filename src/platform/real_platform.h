// The real platform the program runs on: one object that owns every real service and hands
// the program its interfaces. main builds it, and it gives everything back when destroyed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/clock.h"
#include "platform/command_shell.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/serial_port.h"
#include "platform/tty_terminal.h"

namespace sw7240 {

// The drives of SW7240_DRIVES over the working directory; each ignored entry is named on
// stderr.
DosFiles EnvironmentDosFiles();

struct RealPlatform {
  // Takes the terminal (throws std::runtime_error with a message for the user when it cannot).
  RealPlatform() = default;
  Platform Interfaces();

  SystemClock clock;
  DosFiles files = EnvironmentDosFiles();  // before the terminal: it may warn on stderr
  TtyTerminal terminal{clock};
  TermiosSerialPorts serial;
  std::unique_ptr<Printer> printer = MakePrinterFor(std::getenv("SW7240_PRINTER"));
  std::unique_ptr<CommandShell> shell = MakeUserCommandShell(std::getenv("SHELL"));
};

// True when standard input and output are terminals; otherwise says so in one line on err.
bool StandardStreamsAreTerminal(std::FILE* err);

}  // namespace sw7240
