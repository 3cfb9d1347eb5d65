// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files as other processes leave them (platform/temporary_files.h), for tests of
// what is removed and what stays.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/temporary_files.h"

namespace sw7240::test {

// The id of a process that is gone: a child that has ended and been waited for.
inline pid_t GoneProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A temporary name for `base` as process `pid` of this host makes it.
inline std::string TemporaryNameOf(const std::string& base, pid_t pid) {
  std::string name = TemporaryName(base);
  const std::string self = "." + std::to_string(getpid()) + ".";
  name.replace(name.find(self), self.size(), "." + std::to_string(pid) + ".");
  return name;
}

}  // namespace sw7240::test
