// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace sw7240 {
namespace {

// A pseudo-terminal pair: the test holds the master, the code under test opens the slave.
class Pty {
 public:
  // Non-blocking, so that ReadMaster can retry instead of hanging. If a step fails the path stays
  // empty.
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) path_ = ptsname(master_);
  }
  ~Pty() { Close(); }
  // Tests may call it early to take the device away. Setting -1 makes the destructor's second call
  // do nothing, so a reused descriptor number is not closed.
  void Close() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  int master() const { return master_; }
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

// Collects what the slave sent until a read brings nothing more. With nothing arriving it gives up
// after 100 tries of 2 ms, about 200 ms, and returns an empty string.
std::string ReadMaster(int fd) {
  std::string got;
  char buf[256];
  for (int tries = 0; tries < 100; ++tries) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (!got.empty()) break;
    usleep(2000);
  }
  return got;
}

TEST(SerialPortTest, OpensRawAndExclusiveAndRestoresTheLineOnClose) {
  Pty pty;
  ASSERT_FALSE(pty.path().empty());
  // Opened before the code under test takes the line for itself, and kept open so the settings can
  // be read both during and after its use.
  const int watcher = open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(watcher, 0);
  termios cooked{};
  ASSERT_EQ(tcgetattr(watcher, &cooked), 0);
  // If echo were already off, the raw-mode checks below would prove nothing.
  ASSERT_NE(cooked.c_lflag & ECHO, 0u) << "a fresh terminal echoes";

  {
    // The line closes when `open` leaves this block; the checks after the block depend on that.
    LineOpen open = OpenSerialDevice(pty.path(), 4800);
    ASSERT_TRUE(open.line) << open.reason;
    termios now{};
    ASSERT_EQ(tcgetattr(watcher, &now), 0);
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B4800));
    // Eight data bits, no parity, one stop bit, no hardware flow control, modem signals ignored.
    // The mask leaves other bits out of the comparison.
    EXPECT_EQ(now.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL),
              static_cast<tcflag_t>(CS8 | CLOCAL));
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG), 0u);
    // With these on, 0x11 and 0x13 would be taken as flow control and CR would arrive as LF.
    EXPECT_EQ(now.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);

    // Raw bytes both ways, including the ones a cooked line would act on.
    const std::string bytes = "\xFE\xFE\x03\x11\x13\r\n\x7F\xFD";
    std::string got;
    // Asking for 0 bytes must return at once despite the 1000 ms limit; -1 means no descriptor to
    // wake on.
    const LineResult empty = open.line->Receive(got, 0, 100, 1000, -1);
    EXPECT_EQ(empty.status, LineStatus::kOk) << "nothing waiting: no wait, no error";
    EXPECT_EQ(got, "");
    EXPECT_EQ(open.line->Send(bytes, 1000).status, LineStatus::kOk);
    EXPECT_EQ(ReadMaster(pty.master()), bytes);
    ASSERT_EQ(write(pty.master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(open.line->Receive(got, bytes.size(), 100, 1000, -1).status, LineStatus::kOk);
    EXPECT_EQ(got, bytes);

    // A second open, from this or any program, is refused while the line is in use.
    LineOpen second = OpenSerialDevice(pty.path(), 4800);
    // `open` still holds the line here, so the refusal comes from its exclusive use.
    EXPECT_FALSE(second.line);
    EXPECT_EQ(second.error, 68);
    EXPECT_EQ(second.reason, pty.path() + ": in use by another program");
  }
  termios after{};
  ASSERT_EQ(tcgetattr(watcher, &after), 0);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
  EXPECT_EQ(after.c_cflag, cooked.c_cflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&cooked));
  // The watcher is still open, so exclusive use has to end with the line itself and not with the
  // last descriptor.
  LineOpen again = OpenSerialDevice(pty.path(), 4800);
  EXPECT_TRUE(again.line) << "free again once closed: " << again.reason;
  close(watcher);
}

TEST(SerialPortTest, ADeviceThatGoesAwayIsAnError) {
  Pty pty;
  LineOpen open = OpenSerialDevice(pty.path(), 4800);
  ASSERT_TRUE(open.line) << open.reason;
  // Closing the master hangs up the slave. Receive must report that rather than count it as a
  // timeout while waiting for 10 bytes.
  pty.Close();
  std::string got;
  const LineResult gone = open.line->Receive(got, 10, 100, 1000, -1);
  EXPECT_EQ(gone.status, LineStatus::kClosed);
  EXPECT_NE(gone.error, 0);
}

TEST(SerialPortTest, DevicesThatCannotBeOpened) {
  test::TempDir dir;
  const std::string file = dir.Write("plain-file", "");
  struct Case {
    std::string path;
    int speed;
    int error;
  };
  const Case cases[] = {
      {"/dev/sw7240-no-such-port", 4800, 68}, {file, 4800, 68},  // not a terminal
  };
  for (const Case& c : cases) {
    LineOpen open = OpenSerialDevice(c.path, c.speed);
    EXPECT_FALSE(open.line) << c.path;
    EXPECT_EQ(open.error, c.error) << c.path;
    // Searching backwards from position 0 matches only a prefix, which leaves the system's own
    // wording after the path open.
    EXPECT_EQ(open.reason.rfind(c.path + ": ", 0), 0u) << open.reason;
  }
  Pty pty;
  // The terminal itself is usable, so only the speed can fail, and that gives 57 instead of 68.
  EXPECT_EQ(OpenSerialDevice(pty.path(), 4801).error, 57) << "a speed the line cannot run";
}

TEST(SerialPortTest, PortNumbersNameDevices) {
  const std::map<std::string, std::string> env{{"SW7240_COM2", "/nonexistent/sw7240-tty"},
                                               {"SW7240_COM3", ""}};
  // Like getenv, gives null for an unset name but "" for one set to nothing. The pointers lead
  // into `env`, which has to outlive the lookup.
  const EnvironmentLookup lookup = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(SerialDevicePath(2, lookup), "/nonexistent/sw7240-tty");
  const std::string usb = "/dev/ttyUSB2";
  // Device numbers run one below port numbers: port 3 is ttyUSB2 if that exists on this machine,
  // otherwise ttyS2.
  EXPECT_EQ(SerialDevicePath(3, lookup), access(usb.c_str(), F_OK) == 0 ? usb : "/dev/ttyS2")
      << "an empty variable means the default";
  EXPECT_EQ(SerialDevicePath(0, lookup), "");
  EXPECT_EQ(SerialDevicePath(4, lookup), "");

  SystemSerialPorts ports(lookup);
  EXPECT_EQ(ports.PortName(4), "");
  EXPECT_EQ(ports.PortName(2), "/nonexistent/sw7240-tty");
  EXPECT_EQ(ports.Check("/nonexistent/sw7240-tty"),
            "/nonexistent/sw7240-tty: No such file or directory");
  const LineOpen open = ports.Open("/nonexistent/sw7240-tty", 4800, -1);
  EXPECT_FALSE(open.line);
  EXPECT_EQ(open.error, 68);
  EXPECT_EQ(open.reason.rfind("/nonexistent/sw7240-tty: ", 0), 0u);
}

}  // namespace
}  // namespace sw7240
