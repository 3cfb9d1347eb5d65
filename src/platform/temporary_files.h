// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files that become a file by rename: ".NAME.sw7240.HOST.PID.N.tmp" beside it.
//
// The host and the process id in the name tell whose a temporary file is, so that the
// leftovers of a program that was killed in the middle (its process gone) can be removed by
// the next one that writes in that folder, and never those of a program still writing, nor of
// one on another machine sharing the folder.
#pragma once

#include <string>
#include <string_view>

namespace sw7240 {

// A new temporary name for `base` in this process (NAME cut to 200 bytes).
std::string TemporaryName(std::string_view base);
// The name has the form of a temporary file, of any process.
bool IsTemporaryName(std::string_view name);
// Removes the temporary files in the folder open as `dirFd` whose process on this host is
// gone. Failures are ignored: a leftover stays until a later try.
void RemoveLeftovers(int dirFd);

}  // namespace sw7240
