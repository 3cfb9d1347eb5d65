// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dos_services.h"

#include <cctype>

#include "platform/command_shell.h"
#include "platform/dos_files.h"
#include "platform/terminal.h"

namespace sw7240 {

namespace {

// Opens and closes the null device of the current directory: the readiness probe.
int ProbeNul(const ProgramState& state, bool forWriting) {
  FileDescriptor fd;
  return forWriting ? state.files().OpenDirect("nul", false, fd)
                    : state.files().OpenForReading("nul", fd);
}

std::string ParentOf(const std::string& directory) {
  const size_t slash = directory.find_last_of('\\');
  // "\A\B" gives "\A", and "\A" gives "\", which is its own parent. Climbing therefore ends at the
  // root.
  return slash == 0 || slash == std::string::npos ? "\\" : directory.substr(0, slash);
}

}  // namespace

void BuildDriveTable(ProgramState& state) {
  // Cleared first, so without a file layer no drive counts as available.
  state.driveAvailable.fill(false);
  if (state.platform.files == nullptr) return;
  DosFiles& files = state.files();
  const char remembered = files.CurrentDrive();
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    const bool switched = files.SelectDrive(letter) && files.CurrentDrive() == letter;
    // A mapped folder that is missing or cannot be searched is no drive at all.
    state.driveAvailable[static_cast<size_t>(letter - 'A')] =
        switched && files.CheckDrive(letter) == 0;
  }
  // The loop really switches drives, so the one in use before must be selected again.
  files.SelectDrive(remembered);
}

char GetCurrentDrive(const ProgramState& state) { return state.files().CurrentDrive(); }

int SelectDrive(ProgramState& state, std::string_view drive) {
  state.lastError = 0;
  if (!drive.empty()) {
    // The cast to unsigned char is needed because toupper is undefined for negative values. An
    // empty text skips the switch and just probes the current drive.
    state.files().SelectDrive(
        static_cast<char>(std::toupper(static_cast<unsigned char>(drive.front()))));
  }
  state.lastError = ProbeNul(state, true);
  return state.lastError;
}

int GetCurrentDirectory(ProgramState& state, std::string& path) {
  state.lastError = ProbeNul(state, false);
  // Errors other than 71 still deliver the path.
  if (state.lastError != 71) path = state.files().CurrentDirectory();
  return state.lastError;
}

int ChangeDirectory(ProgramState& state, std::string_view path) {
  // Unlike the two functions above, this leaves the last error untouched; callers store the result
  // themselves.
  return state.files().ChangeDirectory(path);
}

void RunCommandShell(ProgramState& state) {
  VirtualScreen& screen = state.screen;
  screen.SetColor(7, 0);
  screen.Clear();
  DosFiles& files = state.files();
  const char drive = files.CurrentDrive();
  const std::string directory = files.CurrentDirectory();
  if (state.platform.shell != nullptr) {
    // The cleared screen must go out before Suspend hands the terminal over.
    state.terminal().Present(screen);
    state.terminal().Suspend();
    state.platform.shell->Run(files.PosixDirectory());
    state.terminal().Resume();
  }
  screen.SetColor(7, 0);
  screen.Clear();
  files.SelectDrive(drive);
  // A directory removed in the shell: report it and stay in what is left of the path.
  std::string target = std::string(1, drive) + ":" + directory;
  const int error = files.ChangeDirectory(target);
  if (error != 0) {
    state.lastError = error;
    std::string up = directory;
    do {
      // From "\A\B\C" this tries "\A\B", "\A" and "\", stopping at the first that works or at the
      // root. The last error keeps the first failure.
      up = ParentOf(up);
    } while (files.ChangeDirectory(std::string(1, drive) + ":" + up) != 0 && up != "\\");
  }
}

}  // namespace sw7240
