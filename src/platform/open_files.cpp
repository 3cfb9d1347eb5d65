// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace sw7240 {

namespace {

constexpr rlim_t kMostProbed = 65536;

size_t LimitOf(rlim_t value) { return value == RLIM_INFINITY ? 0 : static_cast<size_t>(value); }

}  // namespace

size_t ProcessOpenFiles::RaiseLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // An unlimited hard limit is more than the kernel takes (fs.nr_open): the soft one stays.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return LimitOf(limit.rlim_cur);
}

size_t ProcessOpenFiles::OpenNow() const {
  if (DIR* dir = opendir("/proc/self/fd")) {
    size_t open = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(dir);
      if (entry == nullptr) break;
      if (entry->d_name[0] != '.') ++open;
    }
    const bool complete = errno == 0;
    closedir(dir);
    if (complete && open > 0) return open - 1;  // less the listing's own
  }
  // No /proc, or its listing failed: asked of each descriptor in turn.
  rlimit limit{};
  const rlim_t highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kMostProbed
                             ? limit.rlim_cur
                             : kMostProbed;
  size_t open = 0;
  for (rlim_t fd = 0; fd < highest; ++fd) {
    if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
  }
  return open;
}

}  // namespace sw7240
