// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signals.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace sw7240 {

// Each pass polls with no timeout, so an empty descriptor ends the loop at once. A signalfd record
// is 128 bytes and the buffer takes two, so three pending signals need two reads.
bool StopSignals::Take() {
  const int fd = Descriptor();
  bool taken = false;
  pollfd waiting{fd, POLLIN, 0};
  while (fd >= 0 && poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0) {
    taken = true;
    char buffer[256];
    if (read(fd, buffer, sizeof buffer) <= 0) break;
  }
  return taken;
}

SignalfdStopSignals::~SignalfdStopSignals() {
  if (fd_ >= 0) {
    close(fd_);
    // A stop signal still pending here is delivered in the ordinary way as soon as the old mask
    // returns.
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
}

int SignalfdStopSignals::Descriptor() {
  if (fd_ >= 0) return fd_;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  // Blocking comes first: an unblocked signal would take its usual action instead of waiting for
  // the descriptor. After a failure fd_ stays -1, so the next call tries again.
  if (sigprocmask(SIG_BLOCK, &set, &previous_) != 0) return -1;
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) sigprocmask(SIG_SETMASK, &previous_, nullptr);
  return fd_;
}

}  // namespace sw7240
