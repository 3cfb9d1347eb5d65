// SPDX-License-Identifier: GPL-3.0-or-later
// The process's room for open files, which a fleet of radios needs: a line per radio, and the
// files that keeping each radio's copies opens for a moment.
#pragma once

#include <cstddef>

namespace sw7240 {

class OpenFiles {
 public:
  virtual ~OpenFiles() = default;
  // Raises the soft limit of open files to the hard limit; returns the soft limit then
  // (0: no limit known).
  virtual size_t RaiseLimit() = 0;
  // How many descriptors are open now.
  virtual size_t OpenNow() const = 0;
};

// The process's own (RLIMIT_NOFILE, /proc/self/fd).
class ProcessOpenFiles final : public OpenFiles {
 public:
  size_t RaiseLimit() override;
  size_t OpenNow() const override;
};

}  // namespace sw7240
