// SPDX-License-Identifier: GPL-3.0-or-later
// What every option works with: a program state with the screens read, and the files it
// reads and writes, each failure told on standard error in the program's words.
#pragma once

#include <optional>
#include <string>

#include "cli/cli_runner.h"
#include "core/state.h"

namespace sw7240 {

struct CliSession {
  CliSession(const Platform& p, CliStreams& s);
  const Platform& platform;
  CliStreams& streams;
  ProgramState state;  // memory map, error texts, the nine screens, channel labels
};

// "sw7240: " and the message, on standard error.
void ReportError(CliSession& session, const std::string& message);
// The text of one of the program's error numbers ("File not found").
std::string ErrorMessage(const CliSession& session, int number);
// Why a file could not be read or written: "is a directory" when the path names one, "is
// not a regular file" when a read found a FIFO or device (a write goes to those directly, so
// its own error says more), else the text of the error number.
enum class FileUse { kRead, kWrite };
std::string FileProblem(const CliSession& session, const std::string& path, int error, FileUse use);
// Refuses, with a message, to write `output` when it is the file `other` (same device and
// inode, however it is named), before anything is written.
bool RefuseSameFile(CliSession& session, const std::string& other, const std::string& output);

// Why a clone data file was not taken: the line where reading stopped (0 when the file could
// not be read at all, or holds no block) and what is wrong there.
struct CloneDataProblem {
  int line = 0;
  std::string message;
};
// Reads a clone data file into state.image; only a file that loads completely (every
// block) is taken. blocksRead, when given, gets the number of blocks the file holds.
std::optional<CloneDataProblem> ReadCloneData(CliSession& session, const std::string& path,
                                              size_t* blocksRead = nullptr);
// "sw7240: BOAT.QLX: line 5: Irregal format file" on standard error.
void ReportProblem(CliSession& session, const std::string& path, const CloneDataProblem& problem);
// ReadCloneData, telling what is wrong, with the line; false when the file was not taken.
bool LoadCloneData(CliSession& session, const std::string& path);
// Replaces the file with state.image as a whole.
bool SaveCloneData(CliSession& session, const std::string& path);

// A whole text file (up to a few megabytes), and a file replaced by a text as a whole.
bool ReadTextFile(CliSession& session, const std::string& path, std::string& text);
bool WriteTextFile(CliSession& session, const std::string& path, const std::string& text);

}  // namespace sw7240
