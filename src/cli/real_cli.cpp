// The options on the real platform: the process's streams, the system clock, the file
// system with drive C at "/", termios serial ports, and Ctrl+C read from a signalfd.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "cli/cli_runner.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/serial_port.h"

namespace sw7240 {

namespace {

std::string WorkingDirectory() {
  std::string path(4096, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  return path;
}

// Ctrl+C, SIGTERM and SIGHUP arrive on a descriptor instead of ending the process, so a
// transfer can stop cleanly and give the port back. Made before any transfer thread starts,
// which then inherits the blocked signals.
class InterruptSignals {
 public:
  ~InterruptSignals() {
    if (fd_ >= 0) {
      close(fd_);
      sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
  }
  int Descriptor() {
    if (fd_ >= 0) return fd_;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &set, &previous_) != 0) return -1;
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) sigprocmask(SIG_SETMASK, &previous_, nullptr);
    return fd_;
  }

 private:
  int fd_ = -1;
  sigset_t previous_{};
};

}  // namespace

int RunCliOptionsOnRealPlatform(const std::vector<std::string>& words) {
  SystemClock clock;
  DosFiles files("", WorkingDirectory());
  InterruptSignals interrupts;
  CliPlatform platform;
  platform.files = &files;
  platform.clock = &clock;
  platform.openDevice = OpenSerialDevice;
  platform.defaultDevice = SerialDevicePath(1);
  platform.interruptDescriptor = [&interrupts] { return interrupts.Descriptor(); };
  CliStreams streams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  int status = RunCliOptions(words, platform, streams);
  std::cout.flush();
  if (!std::cout.good()) {
    std::cerr << "sw7240: standard output: write error\n";
    status = 1;
  }
  return status;
}

}  // namespace sw7240
