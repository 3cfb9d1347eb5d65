// SPDX-License-Identifier: GPL-3.0-or-later
// Sleeping in the operating system until a descriptor is ready or a time has passed, with the
// keyboard's descriptor watched beside it: a wait that never spins and still sees a key at
// once.
#pragma once

namespace sw7240 {

struct DescriptorsReady {
  bool descriptor = false;  // `fd` has one of the events asked for, or was hung up
  bool keyboard = false;    // `keyboardFd` has input
};

// `events` are poll(2)'s (as a printer's connection asks for them); a negative descriptor is
// not watched. An interrupted wait returns with nothing ready.
DescriptorsReady WaitForDescriptors(int fd, short events, int keyboardFd, int timeoutMs);

}  // namespace sw7240
