// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sw7240 {

namespace {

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

class TermiosLine final : public SerialLine {
 public:
  TermiosLine(int fd, const termios& original, bool exclusive)
      : fd_(fd), original_(original), exclusive_(exclusive) {}
  TermiosLine(const TermiosLine&) = delete;
  TermiosLine& operator=(const TermiosLine&) = delete;

  ~TermiosLine() override {
    // Undo in the reverse order of the open; a device that is gone refuses, which is fine.
    RetryOnInterrupt([&] { return tcsetattr(fd_, TCSANOW, &original_); });
    if (exclusive_) RetryOnInterrupt([&] { return ioctl(fd_, TIOCNXCL); });
    RetryOnInterrupt([&] { return flock(fd_, LOCK_UN); });
    close(fd_);
  }

  SerialIo Read(std::string& out, size_t max) override {
    char chunk[1024];
    SerialIo io;
    while (io.count < max) {
      const size_t want = std::min(sizeof chunk, max - io.count);
      const ssize_t n = RetryOnInterrupt([&] { return read(fd_, chunk, want); });
      if (n > 0) {
        out.append(chunk, static_cast<size_t>(n));
        io.count += static_cast<size_t>(n);
        continue;
      }
      if (n == 0) {
        io.error = 57;  // end of file: the device went away
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        io.error = SerialErrorNumber(errno);
      }
      return io;
    }
    return io;
  }

  SerialIo Write(const char* data, size_t size) override {
    SerialIo io;
    if (size == 0) return io;
    const ssize_t n = RetryOnInterrupt([&] { return write(fd_, data, size); });
    if (n >= 0) {
      io.count = static_cast<size_t>(n);
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      io.error = SerialErrorNumber(errno);
    }
    return io;
  }

  SerialIo Wait(int keyboardFd, bool wantWrite, int timeoutMs, LineEvents& events) override {
    events = {};
    pollfd fds[2] = {{fd_, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                     {keyboardFd, POLLIN, 0}};
    const nfds_t count = keyboardFd >= 0 ? 2 : 1;
    SerialIo io;
    const int n = poll(fds, count, timeoutMs < 0 ? 0 : timeoutMs);
    if (n < 0) {
      if (errno != EINTR) io.error = SerialErrorNumber(errno);
      return io;
    }
    events.readable = (fds[0].revents & POLLIN) != 0;
    events.writable = (fds[0].revents & POLLOUT) != 0;
    events.hangup = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    events.key = count == 2 && fds[1].revents != 0;
    return io;
  }

 private:
  int fd_;
  termios original_;
  bool exclusive_;
};

}  // namespace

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

SerialOpen OpenSerialDevice(const std::string& path, int speed) {
  auto failure = [&](int errnoValue, int fd, bool inUse = false) {
    if (fd >= 0) close(fd);
    SerialOpen result;
    result.error = SerialErrorNumber(errnoValue);
    result.reason = inUse ? path + ": in use by another program" : Reason(path, errnoValue);
    return result;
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
  auto line = std::make_unique<TermiosLine>(fd, original, exclusive);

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
  SerialOpen result;
  if (RetryOnInterrupt([&] { return tcsetattr(fd, TCSANOW, &raw); }) != 0) {
    result.error = SerialErrorNumber(errno);
    result.reason = Reason(path, errno);
    return result;  // `line` restores and closes
  }
  // tcsetattr succeeds when any one setting was taken; read back what matters.
  termios applied{};
  if (RetryOnInterrupt([&] { return tcgetattr(fd, &applied); }) != 0 ||
      (applied.c_cflag & (CSIZE | PARENB | CSTOPB)) != CS8 || cfgetospeed(&applied) != baud) {
    result.error = 57;
    result.reason = path + ": the line settings were not accepted";
    return result;
  }
  result.line = std::move(line);
  return result;
}

std::string TermiosSerialPorts::DevicePath(int port) const {
  return getenv_ ? SerialDevicePath(port, getenv_) : SerialDevicePath(port);
}

SerialOpen TermiosSerialPorts::OpenDevice(const std::string& path, int speed) {
  return OpenSerialDevice(path, speed);
}

SerialOpen TermiosSerialPorts::Open(int port, int speed) {
  const std::string path = DevicePath(port);
  if (path.empty()) {
    SerialOpen result;
    result.error = 68;
    result.reason = "COM" + std::to_string(port) + ": no such port";
    return result;
  }
  return OpenSerialDevice(path, speed);
}

}  // namespace sw7240
