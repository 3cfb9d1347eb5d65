// SPDX-License-Identifier: GPL-3.0-or-later
// A trace of clone lines, for a support question when a cable or a server misbehaves: every
// byte that goes out or comes in, with its direction and time, in hex, one line per burst,
// written as it happens (a program that is killed leaves what it saw). Several lines (the
// radios of a fleet) may write to one trace; each line names its port.
//
//     sw7240 line trace, started 2024-05-01 14:30:05 UTC; times in seconds since then
//     0.000112 /dev/ttyUSB0 # opened at 4800 baud
//     0.020403 /dev/ttyUSB0 > FE FE EE EF E2 14 28 00 01 FD
//     0.041210 /dev/ttyUSB0 < FE FE EE EF E2 14 28 00 01 FD
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace sw7240 {

class LineTrace {
 public:
  // Creates or empties the file; nullptr with `problem` ("PATH: Permission denied") when it
  // cannot be written.
  static std::unique_ptr<LineTrace> Open(const std::string& path, std::string& problem);
  ~LineTrace();
  LineTrace(const LineTrace&) = delete;
  LineTrace& operator=(const LineTrace&) = delete;

  // direction '>' for bytes to the radio, '<' for bytes from it.
  void Bytes(const std::string& port, char direction, std::string_view bytes);
  // Anything else worth knowing: opened, closed, why a wait ended.
  void Note(const std::string& port, std::string_view text);

 private:
  explicit LineTrace(int fd);
  void Write(const std::string& port, std::string_view text);

  int fd_;
  long long startMicros_;
  std::mutex mutex_;
};

// A line that writes what passes through it to `trace`, and nothing else.
std::unique_ptr<Line> TracedLine(std::unique_ptr<Line> line, LineTrace& trace, std::string port);

}  // namespace sw7240
