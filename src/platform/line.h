// SPDX-License-Identifier: GPL-3.0-or-later
// A clone line: the bytes between the program and the radio, whatever carries them (a serial
// device, a network serial server, a test's simulated radio).
//
// The transfer asks for as many bytes as the frame it waits for still needs, and says how long
// it may wait; the line sleeps in the kernel meanwhile and wakes early only when the wake
// descriptor (where the user's request to stop arrives) becomes readable.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace sw7240 {

enum class LineStatus {
  kOk,        // all that was asked for moved
  kTimedOut,  // the time given passed first
  kWoken,     // the wake descriptor became readable first
  kClosed,    // the far end went away (a device unplugged, a server that closed)
  kFailed,    // an error of the device or the connection
};

struct LineResult {
  LineStatus status = LineStatus::kOk;
  int error = 0;       // the program's error number when closed or failed (57, 24, ...)
  std::string reason;  // then in words, without the line's name: "Connection reset by peer"
};

inline LineResult LineResultOf(LineStatus status) {
  LineResult result;
  result.status = status;
  return result;
}

class Line {
 public:
  virtual ~Line() = default;
  // Sends every byte, waiting at most timeoutMs while the line takes no more.
  virtual LineResult Send(std::string_view bytes, int timeoutMs) = 0;
  // Appends what arrives to `out`, at most `max` bytes, and returns once `want` bytes came in
  // this call, timeoutMs passed, `wakeFd` (unless -1) became readable or the far end went.
  // With want 0 it takes only what is waiting and never waits.
  virtual LineResult Receive(std::string& out, size_t want, size_t max, int timeoutMs,
                             int wakeFd) = 0;
};

// A line opened by its port's name, or why none could be.
struct LineOpen {
  std::unique_ptr<Line> line;
  int error = 0;         // the program's error number when there is no line
  std::string reason;    // "/dev/ttyUSB0: Device or resource busy", "tcp://radio:4000: ..."
  bool stopped = false;  // the wake descriptor became readable while connecting
};

}  // namespace sw7240
