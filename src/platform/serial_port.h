// SPDX-License-Identifier: GPL-3.0-or-later
// The ports the clone transfer runs over, each named by a text: a serial device path, or a
// network serial server as rfc2217://HOST:PORT or tcp://HOST:PORT (network_line.h).
//
// A device is opened raw at the asked speed, 8N1, modem lines ignored, no flow control,
// non-blocking and for this program alone (TIOCEXCL and an advisory lock; a port in use is
// refused, not shared). A USB adapter whose driver takes it is put in low-latency mode, so
// that it hands received bytes over at once instead of after its latency timer. Everything
// is put back and the lock dropped when the line goes, on every path. Failures carry the
// program's error numbers and a text naming the device and the reason.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/line.h"

namespace sw7240 {

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // The port name of COMn (n = 1 to 3); empty when there is none.
  virtual std::string PortName(int port) const = 0;
  // Why a port name cannot be used, before anything is opened ("" when it can): not a device
  // path nor a valid URL, or no serial device there.
  virtual std::string Check(const std::string& name) const;
  // Opens the line a port name names, at `speed` baud. Connecting to a server waits at most
  // 5 seconds and gives up at once (stopped) when wakeFd (unless -1) becomes readable.
  virtual LineOpen Open(const std::string& name, int speed, int wakeFd) = 0;
};

using EnvironmentLookup = std::function<const char*(const char*)>;

// The port name of COMn: SW7240_COMn if set and not empty, else /dev/ttyUSB<n-1> if it
// exists, else /dev/ttyS<n-1>. Empty for port numbers outside 1 to 3.
std::string SerialDevicePath(int port);
std::string SerialDevicePath(int port, const EnvironmentLookup& getenv);
// The same choice with `exists` saying whether a device path is there.
std::string SerialDevicePath(int port, const EnvironmentLookup& getenv,
                             const std::function<bool(const std::string&)>& exists);

// Opens a device path as a clone line.
LineOpen OpenSerialDevice(const std::string& path, int speed);

// The program's error number for an errno of the serial device.
int SerialErrorNumber(int errnoValue);

// Whether a device's driver takes low-latency mode (ASYNC_LOW_LATENCY): tried and put back.
struct LowLatencyProbe {
  enum Answer { kTakes, kAlreadyOn, kRefuses, kUnknown } answer = kUnknown;
  std::string detail;  // why not, or why it is not known
};
LowLatencyProbe ProbeLowLatency(const std::string& path);

// The real ports: devices through termios, servers through sockets.
class SystemSerialPorts final : public SerialPorts {
 public:
  SystemSerialPorts() = default;
  // Looks the SW7240_COMn variables up in `getenv` instead of the process environment.
  explicit SystemSerialPorts(EnvironmentLookup getenv) : getenv_(std::move(getenv)) {}
  std::string PortName(int port) const override;
  std::string Check(const std::string& name) const override;
  LineOpen Open(const std::string& name, int speed, int wakeFd) override;

 private:
  EnvironmentLookup getenv_;
};

}  // namespace sw7240
