// SPDX-License-Identifier: GPL-3.0-or-later
// Folder listings that fail, as they do on a 32-bit system whose readdir meets an inode
// number that does not fit, or on a share that drops: for tests of what the program says then. Only
// in a child process (RunWithFailingListings): the filter cannot be undone.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <iterator>

namespace sw7240::test {

// From now on every read of a folder's entries in this process fails with `errnoValue`
// (opening the folder still works). False when the kernel refuses the filter.
inline bool MakeListingsFail(int errnoValue) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getdents64, 0, 1),
      BPF_STMT(BPF_RET | BPF_K,
               SECCOMP_RET_ERRNO | (static_cast<unsigned>(errnoValue) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `body` in a child whose listings fail with `errnoValue`; its result is the child's exit
// status (0 for true, 1 for false, 2 when the filter could not be set).
inline int RunWithFailingListings(int errnoValue, const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (!MakeListingsFail(errnoValue)) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace sw7240::test
