// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/descriptor_wait.h"

#include <poll.h>

namespace sw7240 {

DescriptorsReady WaitForDescriptors(int fd, short events, int keyboardFd, int timeoutMs) {
  pollfd fds[2] = {{fd, events, 0}, {keyboardFd, POLLIN, 0}};
  DescriptorsReady ready;
  // A negative timeout becomes 0, because poll would take it as no limit. A timeout or a failure
  // leaves both flags false.
  if (poll(fds, 2, timeoutMs < 0 ? 0 : timeoutMs) <= 0) return ready;
  ready.descriptor = fds[0].revents != 0;
  ready.keyboard = fds[1].revents != 0;
  return ready;
}

}  // namespace sw7240
