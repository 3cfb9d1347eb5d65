// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/descriptor_line.h"
#include "platform/network_line.h"
#include "platform/port_name.h"

namespace sw7240 {

namespace {

// For calls that return a negative value and set errno on failure. Any other failure comes back
// with errno untouched, so the caller can read it right after.
template <typename F>
auto RetryOnInterrupt(F call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

std::string Reason(const std::string& path, int errnoValue) {
  return path + ": " + std::strerror(errnoValue);
}

// Leaves `out` alone for a speed that is not in the table; 300, for instance, gives false.
bool SpeedConstant(int speed, speed_t& out) {
  struct Pair {
    int baud;
    speed_t constant;
  };
  static constexpr Pair kSpeeds[] = {{1200, B1200},   {2400, B2400},    {4800, B4800},
                                     {9600, B9600},   {19200, B19200},  {38400, B38400},
                                     {57600, B57600}, {115200, B115200}};
  for (const Pair& p : kSpeeds) {
    if (p.baud == speed) {
      out = p.constant;
      return true;
    }
  }
  return false;
}

// Low-latency mode where the driver takes it: the settings before, to put back; nullopt when
// nothing was changed (no such setting, on already, or refused).
std::optional<serial_struct> LowLatencyOn(int fd) {
  serial_struct before{};
  if (ioctl(fd, TIOCGSERIAL, &before) != 0 || (before.flags & ASYNC_LOW_LATENCY) != 0) {
    return std::nullopt;
  }
  serial_struct low = before;
  low.flags |= ASYNC_LOW_LATENCY;
  if (ioctl(fd, TIOCSSERIAL, &low) != 0) return std::nullopt;
  return before;
}

class TermiosLine final : public DescriptorLine {
 public:
  TermiosLine(int fd, int speed, const termios& original, bool exclusive)
      : DescriptorLine(fd, speed), original_(original), exclusive_(exclusive) {}

  ~TermiosLine() override {
    // Undo in the reverse order of the open; a device that is gone refuses, which is fine.
    const int fd = Descriptor();
    if (serial_) ioctl(fd, TIOCSSERIAL, &*serial_);
    RetryOnInterrupt([&] { return tcsetattr(fd, TCSANOW, &original_); });
    if (exclusive_) RetryOnInterrupt([&] { return ioctl(fd, TIOCNXCL); });
    RetryOnInterrupt([&] { return flock(fd, LOCK_UN); });
  }

  void KeepSerialSettings(const serial_struct& before) { serial_ = before; }

 protected:
  LineResult ErrorOf(int errnoValue) override {
    // A device unplugged, or the far side of a pseudo-terminal closed.
    if (errnoValue == EIO || errnoValue == ENXIO || errnoValue == ENODEV) return EndOfLine();
    return {LineStatus::kFailed, SerialErrorNumber(errnoValue), std::strerror(errnoValue)};
  }
  LineResult EndOfLine() override { return {LineStatus::kClosed, 57, ""}; }

 private:
  termios original_;
  bool exclusive_;
  std::optional<serial_struct> serial_;
};

LineOpen Failure(int error, std::string reason) {
  LineOpen open;
  open.error = error;
  open.reason = std::move(reason);
  return open;
}

}  // namespace

// EWOULDBLOCK stands for a lock held elsewhere; Read and Write sort out their own "nothing now"
// before they call this. ENOTTY is what the settings calls give for a file that is no terminal.
int SerialErrorNumber(int errnoValue) {
  switch (errnoValue) {
    case ETIMEDOUT:
      return 24;  // Device timeout
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTTY:
    case EBUSY:
    case EWOULDBLOCK:
      return 68;  // Device unavailable
    case EACCES:
    case EPERM:
    case EROFS:
      return 70;  // Permission denied
    case EMFILE:
    case ENFILE:
      return 67;  // Too many files
    case ENAMETOOLONG:
      return 64;  // Bad file name
    default:
      return 57;  // Device I/O error
  }
}

std::string SerialDevicePath(int port) {
  return SerialDevicePath(port, [](const char* name) -> const char* { return std::getenv(name); });
}

std::string SerialDevicePath(int port, const EnvironmentLookup& getenv) {
  return SerialDevicePath(port, getenv,
                          [](const std::string& path) { return access(path.c_str(), F_OK) == 0; });
}

// With nothing set, port 2 gives /dev/ttyUSB1 if that exists, else /dev/ttyS1. A path from the
// variable is returned without a look at whether it exists, and a port outside 1 to 3 gives an
// empty string.
std::string SerialDevicePath(int port, const EnvironmentLookup& getenv,
                             const std::function<bool(const std::string&)>& exists) {
  if (port < 1 || port > 3) return {};
  const std::string variable = "SW7240_COM" + std::to_string(port);
  if (const char* value = getenv(variable.c_str()); value != nullptr && *value != '\0') {
    return value;
  }
  const std::string usb = "/dev/ttyUSB" + std::to_string(port - 1);
  if (exists(usb)) return usb;
  return "/dev/ttyS" + std::to_string(port - 1);
}

LineOpen OpenSerialDevice(const std::string& path, int speed) {
  auto failure = [&](int errnoValue, int fd, bool inUse = false) {
    if (fd >= 0) close(fd);
    return Failure(SerialErrorNumber(errnoValue),
                   inUse ? path + ": in use by another program" : Reason(path, errnoValue));
  };
  speed_t baud{};
  if (!SpeedConstant(speed, baud)) return failure(EINVAL, -1);

  const int fd = RetryOnInterrupt(
      [&] { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return failure(errno, -1, errno == EBUSY);  // EBUSY: another holds TIOCEXCL
  if (RetryOnInterrupt([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    return failure(errno, fd, errno == EWOULDBLOCK);
  }
  termios original{};
  if (RetryOnInterrupt([&] { return tcgetattr(fd, &original); }) != 0) return failure(errno, fd);

  // Some drivers refuse exclusive mode; the advisory lock still keeps well-behaved programs out.
  const bool exclusive = RetryOnInterrupt([&] { return ioctl(fd, TIOCEXCL); }) == 0;
  // From here the line's destructor restores the settings and drops the lock.
  auto line = std::make_unique<TermiosLine>(fd, speed, original, exclusive);

  termios raw = original;
  cfmakeraw(&raw);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  raw.c_cflag |= CS8 | CLOCAL | CREAD;
  // VMIN 1: with O_NONBLOCK an empty line gives EAGAIN, so a read of 0 means the device is
  // gone (VMIN 0 would give 0 for both).
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  cfsetispeed(&raw, baud);
  cfsetospeed(&raw, baud);
  if (RetryOnInterrupt([&] { return tcsetattr(fd, TCSANOW, &raw); }) != 0) {
    return Failure(SerialErrorNumber(errno), Reason(path, errno));  // `line` restores and closes
  }
  // tcsetattr succeeds when any one setting was taken; read back what matters.
  termios applied{};
  if (RetryOnInterrupt([&] { return tcgetattr(fd, &applied); }) != 0 ||
      (applied.c_cflag & (CSIZE | PARENB | CSTOPB)) != CS8 || cfgetospeed(&applied) != baud) {
    return Failure(57, path + ": the line settings were not accepted");
  }
  // A USB adapter otherwise holds received bytes for its latency timer (16 ms on FTDI chips),
  // which every echo of a Clone Out would wait for.
  if (const std::optional<serial_struct> before = LowLatencyOn(fd))
    line->KeepSerialSettings(*before);
  LineOpen result;
  result.line = std::move(line);
  return result;
}

LowLatencyProbe ProbeLowLatency(const std::string& path) {
  LowLatencyProbe probe;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    probe.detail = std::strerror(errno);
    return probe;
  }
  serial_struct now{};
  if (ioctl(fd, TIOCGSERIAL, &now) != 0) {
    probe.answer = LowLatencyProbe::kRefuses;
    probe.detail =
        "the driver has no serial settings (TIOCGSERIAL: " + std::string(std::strerror(errno)) +
        ")";
  } else if ((now.flags & ASYNC_LOW_LATENCY) != 0) {
    probe.answer = LowLatencyProbe::kAlreadyOn;
  } else if (const std::optional<serial_struct> before = LowLatencyOn(fd)) {
    ioctl(fd, TIOCSSERIAL, &*before);
    probe.answer = LowLatencyProbe::kTakes;
  } else {
    probe.answer = LowLatencyProbe::kRefuses;
    probe.detail = "the driver refuses it (TIOCSSERIAL: " + std::string(std::strerror(errno)) + ")";
  }
  close(fd);
  return probe;
}

std::string SerialPorts::Check(const std::string& name) const {
  std::string problem;
  return ParsePortName(name, problem) ? "" : problem;
}

std::string SystemSerialPorts::PortName(int port) const {
  return getenv_ ? SerialDevicePath(port, getenv_) : SerialDevicePath(port);
}

std::string SystemSerialPorts::Check(const std::string& name) const {
  std::string problem;
  const std::optional<sw7240::PortName> parsed = ParsePortName(name, problem);
  if (!parsed) return problem;
  if (parsed->Network()) return "";
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return Reason(name, errno);
  if (!S_ISCHR(st.st_mode)) {
    return name + ": " + (S_ISDIR(st.st_mode) ? "a folder" : "a file") + ", not a serial device";
  }
  return "";
}

LineOpen SystemSerialPorts::Open(const std::string& name, int speed, int wakeFd) {
  std::string problem;
  const std::optional<sw7240::PortName> parsed = ParsePortName(name, problem);
  if (!parsed) return Failure(64, problem);
  if (parsed->Network()) return OpenNetworkLine(*parsed, speed, wakeFd);
  return OpenSerialDevice(name, speed);
}

}  // namespace sw7240
