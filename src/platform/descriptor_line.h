// SPDX-License-Identifier: GPL-3.0-or-later
// A line on one non-blocking descriptor at a known line speed: the waiting that serial
// devices and network servers share.
//
// A frame costs about two wake-ups, however the driver hands its bytes over: the first byte
// wakes the wait, then the line sleeps for the time the bytes still owed take on the wire at
// the line's speed and takes them all at once. (A pseudo-terminal would wake a reader for every
// byte, whatever VMIN says; a USB adapter or a server hands over bursts.) A stop asked for
// meanwhile wakes the sleep at once.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/line.h"

namespace sw7240 {

class DescriptorLine : public Line {
 public:
  // Takes the descriptor over (closed when the line goes); speed in baud.
  DescriptorLine(int fd, int speed);
  ~DescriptorLine() override;
  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;

  LineResult Send(std::string_view bytes, int timeoutMs) override;
  LineResult Receive(std::string& out, size_t want, size_t max, int timeoutMs, int wakeFd) override;

 protected:
  int Descriptor() const { return fd_; }
  // The line's bytes in what came off the descriptor (a Telnet line takes its commands out
  // here and answers them); as they are by default.
  virtual LineResult Decode(std::string_view raw, std::string& data);
  // What goes on the descriptor for the line's bytes; as they are by default.
  virtual std::string Encode(std::string_view data);
  // write(2), or send(2) without SIGPIPE for a socket.
  virtual ssize_t WriteRaw(const char* data, size_t size);
  // A failed read or write, and a read that found the end.
  virtual LineResult ErrorOf(int errnoValue);
  virtual LineResult EndOfLine();
  // Sends bytes that are already encoded (a Telnet line's answers), as Send does.
  LineResult SendRaw(std::string_view raw, int timeoutMs);

 private:
  // Reads what is waiting, at most `max` line bytes; `taken` says how many arrived.
  LineResult ReadWaiting(std::string& out, size_t max, size_t& taken);

  int fd_;
  int64_t byteMicros_;  // one byte on the wire: start bit, 8 data bits, stop bit
};

// The monotonic clock in microseconds, for the lines' deadlines.
int64_t MonotonicMicros();

}  // namespace sw7240
