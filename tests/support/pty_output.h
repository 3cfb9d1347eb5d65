// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what a program wrote to its side of a pseudo-terminal, for a test that plays the
// terminal.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

namespace sw7240::test {

// Everything written to `programSide` so far, read on `terminalSide`: a mark written after it
// on the program's side comes through last, so nothing still on its way is missed, however
// slow the machine.
inline std::string WrittenSoFar(int programSide, int terminalSide) {
  static constexpr char kMark[] = "\x01end of output\x01";
  EXPECT_EQ(write(programSide, kMark, sizeof kMark - 1), static_cast<ssize_t>(sizeof kMark - 1));
  std::string out;
  size_t end;
  while ((end = out.find(kMark)) == std::string::npos) {
    pollfd ready{terminalSide, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) {
      ADD_FAILURE() << "the output never came through";
      return out;
    }
    char buffer[8192];
    const ssize_t n = read(terminalSide, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out.substr(0, end);
}

}  // namespace sw7240::test
