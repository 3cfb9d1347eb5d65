// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/real_platform.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace sw7240 {

// The pointers lead into this object's own members, so it must outlive the Platform and stay where
// it is; replacing printer, shell or trace afterwards leaves the old pointer dangling.
Platform RealPlatform::Interfaces() {
  Platform p;
  p.terminal = &terminal;
  p.clock = &clock;
  p.files = &files;
  p.serial = &serial;
  p.printer = printer.get();
  p.shell = shell.get();
  p.stateFolder = &stateFolder;
  p.trace = trace.get();
  return p;
}

RealCliPlatform::RealCliPlatform() : files(MakeProcessDosFiles(nullptr)) {}

// Sets no terminal, printer, shell or trace, so those fields keep whatever Platform starts them
// with.
Platform RealCliPlatform::Interfaces() {
  Platform p;
  p.clock = &clock;
  p.files = &files;
  p.serial = &serial;
  p.stops = &stops;
  p.stateFolder = &stateFolder;
  p.openFiles = &openFiles;
  return p;
}

DosFiles EnvironmentDosFiles() {
  DosFiles files = MakeProcessDosFiles(std::getenv("SW7240_DRIVES"));
  // A malformed entry costs only a warning; the program carries on with the files object as built.
  for (const std::string& entry : files.IgnoredDriveEntries()) {
    std::fprintf(stderr,
                 "sw7240: SW7240_DRIVES: ignoring \"%s\" (want a letter, \"=\" and an absolute "
                 "directory)\n",
                 entry.c_str());
  }
  return files;
}

// Null means either that no trace was asked for or that opening it failed; only the failure prints
// a message.
std::unique_ptr<LineTrace> LineTraceFromEnvironment() {
  const char* path = std::getenv("SW7240_TRACE");
  if (path == nullptr || *path == '\0') return nullptr;
  std::string problem;
  std::unique_ptr<LineTrace> trace = LineTrace::Open(path, problem);
  if (!trace)
    std::fprintf(stderr, "sw7240: SW7240_TRACE: %s; no trace is written\n", problem.c_str());
  return trace;
}

bool StandardStreamsAreTerminal(std::FILE* err) {
  // Input is tested first, so when both are redirected only input is named.
  for (int fd : {0, 1}) {
    if (!isatty(fd)) {
      std::fprintf(err, "sw7240: standard %s is not a terminal; run sw7240 in a terminal window\n",
                   fd == 0 ? "input" : "output");
      return false;
    }
  }
  return true;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int StandardErrorColumns() {
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    // The whole value must be a number from 1 to 9999: "120" is taken, while "120x", "0" and an
    // empty value fall through to the terminal's own width.
    if (end != columns && *end == '\0' && value > 0 && value < 10000) {
      return static_cast<int>(value);
    }
  }
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace sw7240
