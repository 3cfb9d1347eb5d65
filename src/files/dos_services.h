// SPDX-License-Identifier: GPL-3.0-or-later
// Drives, current directory and the command shell, over the DOS file layer.
//
// The drive table (DriveAvailable) is built once at start; a drive is available when it is
// in the drive map and its folder can be searched. SelectDrive and GetCurrentDirectory set
// LastError to 0 first and leave their result in it: they probe the null device "nul" of
// the drive's current directory, so a drive whose folder has gone reports its error here.
#pragma once

#include <string>
#include <string_view>

#include "core/state.h"

namespace sw7240 {

// Marks which drive letters are present; the current drive is the same afterwards.
void BuildDriveTable(ProgramState& state);
// The current drive letter, "A" to "Z".
char GetCurrentDrive(const ProgramState& state);
// Makes the drive named by the first character of `drive` (any case) current, then
// probes it; returns the probe's error number (0 normally).
int SelectDrive(ProgramState& state, std::string_view drive);
// "\" or "\DIR\SUB" of the current drive in `path`; 71 (path untouched) when the drive is
// not ready, else the probe's error number.
int GetCurrentDirectory(ProgramState& state, std::string& path);
// Changes the current directory of the path's drive ("\DIR", "SUB", ".."); 0 or the error.
int ChangeDirectory(ProgramState& state, std::string_view path);
// Command 13: clears the screen, runs the user's command interpreter in the current
// directory with the terminal given back to it, and brings back drive and directory.
void RunCommandShell(ProgramState& state);

}  // namespace sw7240
