// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the main loop.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

namespace sw7240 {

// The command line as DOS delivered it: the words joined by blanks, a-z upper-cased.
std::string DosCommandLine(const std::vector<std::string>& words);

struct StartFile {
  std::string file;               // empty: load nothing
  bool namesCurrentFile = false;  // the file becomes CurrentFileName
};
StartFile InterpretCommandLine(const std::string& commandLine);

// DelayLoopsPerSecond: how many times a second this machine reads the time of day, from a
// sample of a few thousand readings (well under a millisecond here).
int64_t MeasureDelayLoops(Clock& clock);

// The definition data as start-up reads it, for the program and the command line: the memory
// map (the image, all zero, and its blocks); then the error texts, the menus, the nine table
// screens (with the frames colorDisplay asks for) and the channel labels.
void CreateMemoryImage(ProgramState& state);
void ReadDefinitions(ProgramState& state);

// Start-up steps up to the first screen; the state is then ready for the main loop.
void StartUp(ProgramState& state, const std::string& commandLine);
// Start-up, then the main loop until the program ends; returns the exit status. Work not
// saved is kept in the platform's state folder on every way out; what the user should hear
// of it once the terminal is given back is added to `farewell`, lines for standard error.
int RunProgram(ProgramState& state, const std::string& commandLine, std::string& farewell);
int RunProgram(ProgramState& state, const std::string& commandLine);

}  // namespace sw7240
