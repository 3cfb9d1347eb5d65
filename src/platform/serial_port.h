// SPDX-License-Identifier: GPL-3.0-or-later
// Serial ports COM1 to COM3 as the clone transfer sees them.
//
// A port is opened raw at the asked speed, 8N1, modem lines ignored, no flow control,
// non-blocking and for this program alone (TIOCEXCL and an advisory lock; a port in use is
// refused, not shared). The line's settings are restored and the lock dropped when the
// SerialLine is destroyed, on every path. Failures carry the program's error numbers and a
// text naming the device and the reason. Tests implement SerialLine with a scripted radio.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace sw7240 {

// What one wait on the line saw.
struct LineEvents {
  bool readable = false;  // bytes may be waiting on the port
  bool writable = false;  // the port takes more bytes
  bool key = false;       // the keyboard descriptor became readable
  bool hangup = false;    // the device is gone or in error
};

// Result of a read, write or wait: count of bytes moved, or a non-zero error number.
struct SerialIo {
  size_t count = 0;
  int error = 0;
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Appends the bytes that are waiting now, up to `max`, to `out`; never blocks. A device
  // that is gone (end of file, EIO, ENXIO) is an error.
  virtual SerialIo Read(std::string& out, size_t max) = 0;
  // Writes as much of `data` as the port takes now; count 0 when it is full.
  virtual SerialIo Write(const char* data, size_t size) = 0;
  // Sleeps until the port has bytes, takes more (when wantWrite), the keyboard descriptor
  // (if not -1) is readable, or timeoutMs has passed.
  virtual SerialIo Wait(int keyboardFd, bool wantWrite, int timeoutMs, LineEvents& events) = 0;
};

struct SerialOpen {
  std::unique_ptr<SerialLine> line;
  int error = 0;       // the program's error number when line is null
  std::string reason;  // "/dev/ttyUSB0: Device or resource busy"
};

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Opens COMn (n = 1 to 3) at `speed` baud.
  virtual SerialOpen Open(int port, int speed) = 0;
  // Opens a device named by path (the command line's --port) at `speed` baud.
  virtual SerialOpen OpenDevice(const std::string& path, int speed) {
    (void)speed;
    return {nullptr, 68, path + ": no such device"};
  }
  // The device of COMn; empty when there is none.
  virtual std::string DevicePath(int port) const {
    (void)port;
    return {};
  }
};

using EnvironmentLookup = std::function<const char*(const char*)>;

// The device of COMn: SW7240_COMn if set and not empty, else /dev/ttyUSB<n-1> if it
// exists, else /dev/ttyS<n-1>. Empty for port numbers outside 1 to 3.
std::string SerialDevicePath(int port);
std::string SerialDevicePath(int port, const EnvironmentLookup& getenv);
// The same choice with `exists` saying whether a device path is there.
std::string SerialDevicePath(int port, const EnvironmentLookup& getenv,
                             const std::function<bool(const std::string&)>& exists);

// Opens a device path as a clone line (also used by tools that are handed a path).
SerialOpen OpenSerialDevice(const std::string& path, int speed);

// The program's error number for an errno of the serial device.
int SerialErrorNumber(int errnoValue);

// The real ports, through termios.
class TermiosSerialPorts final : public SerialPorts {
 public:
  TermiosSerialPorts() = default;
  // Looks the SW7240_COMn variables up in `getenv` instead of the process environment.
  explicit TermiosSerialPorts(EnvironmentLookup getenv) : getenv_(std::move(getenv)) {}
  SerialOpen Open(int port, int speed) override;
  SerialOpen OpenDevice(const std::string& path, int speed) override;
  std::string DevicePath(int port) const override;

 private:
  EnvironmentLookup getenv_;
};

}  // namespace sw7240
