// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files that become a file by rename: ".NAME.sw7240.HOST.PID.N.tmp" beside it.
//
// The host and the process id in the name tell whose a temporary file is, so that the
// leftovers of a program that was killed in the middle (its process gone) can be removed by
// the next one that writes in that folder, and never those of a program still writing, nor of
// one on another machine sharing the folder.
#pragma once

#include <dirent.h>

#include <string>
#include <string_view>

namespace sw7240 {

// A new temporary name for `base` in this process (NAME cut to 200 bytes).
std::string TemporaryName(std::string_view base);
// The name has the form of a temporary file, of any process.
bool IsTemporaryName(std::string_view name);
// The name is a temporary file of a process on this host that is gone: a leftover.
bool IsLeftover(std::string_view name);
// Removes the leftovers in the folder open as `dirFd`, listing it afresh. Returns 0, or the
// errno of a listing that failed (what it found until then is removed); a leftover that cannot
// be removed stays until a later try.
int RemoveLeftovers(int dirFd);
// Opens the folder open as `dirFd` for a listing of its own from the start: null and errno
// set when it cannot. (A dup would share the read position of every other listing.)
DIR* OpenListing(int dirFd);

}  // namespace sw7240
