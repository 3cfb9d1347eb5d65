// SPDX-License-Identifier: GPL-3.0-or-later
// radio_sim: a simulated MR-K830 on a pseudo-terminal, for trying sw7240 without a radio.
//
// Prints the device path on the first line of standard output, then answers on it as the
// radio does on its clone line, paced at the line speed, until it is stopped with Ctrl+C,
// SIGTERM or SIGHUP.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "base/definition_data.h"
#include "files/clone_file.h"
#include "radio/memory_image.h"
#include "sim/radio_simulator.h"

namespace {

using sw7240::Bytes;
using sw7240::MemoryImage;

constexpr const char* kUsage = R"(Usage: %s [OPTION]...
A simulated MR-K830 radio on a pseudo-terminal, for sw7240 without a cloning cable.

It opens a pseudo-terminal and prints its device path as the first line of standard
output; point sw7240 at it, for example SW7240_COM1=<path> sw7240. Like the radio's clone
line it echoes every byte it receives; it answers a Clone In with its memory and stores
what a Clone Out sends, paced at the line speed. It runs until Ctrl+C, SIGTERM or SIGHUP
and reports each transfer on standard error.

Options:
  --load FILE          start with the memory of the clone data file FILE (.QLX); else all zeros
  --save FILE          write the memory to the clone data file FILE after every Clone Out
  --speed BAUD         line speed for the pacing (default 4800; 0 sends at once)
  --no-echo            fault: nothing comes back, as with no cable
  --silent             fault: the line echoes, the radio never answers
  --bad-checksum N     fault: Clone In block N carries a wrong checksum
  --cut-short N        fault: Clone In sends half of block N's frame, then nothing
  --hang-up-after N    fault: hang up after sending (Clone In) or storing (Clone Out) N blocks
  --end-after N        fault: Clone In sends the end frame after block N (0 blocks too)
  --garbage            fault: noise bytes between the frames of a Clone In
  --help               show this text and exit

Exit status: 0 when stopped or after a hang-up fault, 1 on an error, 2 on bad usage.
)";

struct Options {
  std::string name = "radio_sim";  // as it was started: installed, it is sw7240-radio-sim
  std::string load;
  std::string save;
  int speed = 4800;
  sw7240::RadioFaults faults;
};

bool ParseCount(const char* text, int& out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && ptr == end && out >= 0;
}

// 0 ok, 1 --help, 2 bad usage (message printed).
int ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    auto count = [&](int& out) {
      if (!hasValue || !ParseCount(argv[i + 1], out)) return false;
      ++i;
      return true;
    };
    if (arg == "--help") return 1;
    if (arg == "--load" && hasValue) {
      options.load = argv[++i];
    } else if (arg == "--save" && hasValue) {
      options.save = argv[++i];
    } else if (arg == "--speed" && count(options.speed)) {
    } else if (arg == "--no-echo") {
      options.faults.noEcho = true;
    } else if (arg == "--silent") {
      options.faults.silent = true;
    } else if (arg == "--bad-checksum" && count(options.faults.badChecksumBlock)) {
    } else if (arg == "--cut-short" && count(options.faults.cutShortBlock)) {
    } else if (arg == "--hang-up-after" && count(options.faults.hangUpAfterBlock)) {
    } else if (arg == "--end-after" && count(options.faults.endAfterBlocks)) {
    } else if (arg == "--garbage") {
      options.faults.garbageBetweenFrames = true;
    } else {
      std::cerr << options.name << ": bad option or missing value: " << arg << "\nTry '"
                << options.name << " --help'.\n";
      return 2;
    }
  }
  return 0;
}

MemoryImage EmptyMemory() {
  MemoryImage image;
  sw7240::DefinitionReader map(sw7240::DefinitionTableText("memory_map"));
  sw7240::ReadMemoryMap(map, image);
  return image;
}

constexpr const char* kModelHeader = "14280001";

// Clone data files are read and written by the program's own format code, on plain paths.
bool LoadCloneFile(const std::string& path, MemoryImage& image, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!(in && text << in.rdbuf())) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  sw7240::CloneFileDecoder decoder(image, kModelHeader);
  decoder.Feed(text.str());
  if (decoder.Finish() != 0) {
    error = path + ": not a clone data file of the MR-K830";
    return false;
  }
  image = decoder.Image();
  return true;
}

bool SaveCloneFile(const std::string& path, const MemoryImage& image, std::string& error) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << sw7240::CloneFileText(image, kModelHeader);
    if (!out.flush()) {
      error = temp + ": " + std::strerror(errno);
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int64_t NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Bytes waiting to go out, each with the time its last bit leaves the line.
struct Paced {
  int64_t due;
  char byte;
};

class PacedLine {
 public:
  explicit PacedLine(int speed) : byteMicros_(speed > 0 ? 10'000'000 / speed : 0) {}
  void Queue(const std::string& bytes, int64_t now) {
    int64_t due = queue_.empty() ? now : std::max(now, queue_.back().due);
    for (char b : bytes) {
      due += byteMicros_;
      queue_.push_back({due, b});
    }
  }
  // Writes every byte that is due; false on a write error.
  bool WriteDue(int fd, int64_t now) {
    std::string due;
    for (size_t i = 0; i < queue_.size() && queue_[i].due <= now; ++i)
      due.push_back(queue_[i].byte);
    if (due.empty()) return true;
    const ssize_t n = write(fd, due.data(), due.size());
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    queue_.erase(queue_.begin(), queue_.begin() + n);
    return true;
  }
  bool Empty() const { return queue_.empty(); }
  int64_t NextDue() const { return queue_.front().due; }

 private:
  int64_t byteMicros_;
  std::deque<Paced> queue_;
};

int Run(const Options& options) {
  MemoryImage memory = EmptyMemory();
  std::string error;
  if (!options.load.empty() && !LoadCloneFile(options.load, memory, error)) {
    std::cerr << options.name << ": " << error << "\n";
    return 1;
  }

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
    std::cerr << options.name << ": cannot open a pseudo-terminal: " << std::strerror(errno)
              << "\n";
    return 1;
  }
  const std::string device = ptsname(master);
  // Holding the far side open keeps the line up between the program's transfers; raw, so
  // that the terminal layer neither echoes nor translates a byte.
  const int slave = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave < 0 || tcgetattr(slave, &raw) != 0) {
    std::cerr << options.name << ": " << device << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  tcsetattr(slave, TCSANOW, &raw);

  std::cout << device << std::endl;

  // The stopping signals arrive as readable bytes on a descriptor, polled with the line.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGHUP);
  sigprocmask(SIG_BLOCK, &stopping, nullptr);
  const int signals = signalfd(-1, &stopping, SFD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);

  sw7240::RadioSimulator radio(memory, options.faults);
  PacedLine line(options.speed);
  int sent = radio.ClonesSent();
  int stored = radio.ClonesStored();
  int status = 0;
  for (;;) {
    const int64_t now = NowMicros();
    if (!line.WriteDue(master, now)) {
      std::cerr << options.name << ": " << device << ": " << std::strerror(errno) << "\n";
      status = 1;
      break;
    }
    if (radio.HungUp() && line.Empty()) {
      // What went out before the hang-up reaches the program, and it has a moment to take
      // it as a radio's line would give it: a pseudo-terminal drops the bytes not yet read
      // when its far side closes. A second at most.
      int waiting = 0;
      for (int i = 0; i < 100 && ioctl(slave, TIOCINQ, &waiting) == 0 && waiting > 0; ++i) {
        usleep(10000);
      }
      usleep(200000);
      std::cerr << options.name << ": hung up\n";
      break;
    }
    pollfd fds[2] = {{master, POLLIN, 0}, {signals, POLLIN, 0}};
    timespec timeout{1, 0};
    if (!line.Empty()) {
      const int64_t wait = std::max<int64_t>(0, line.NextDue() - now);
      timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000 * 1000)};
    }
    const int ready = ppoll(fds, signals >= 0 ? 2 : 1, &timeout, nullptr);
    if (ready == 0 && line.Empty()) {
      // A second of quiet: drop an exclusive mode that a program ended without giving back
      // (the line stays open here, so the kernel would keep it).
      ioctl(slave, TIOCNXCL);
    }
    if (ready <= 0) continue;
    if ((fds[1].revents & POLLIN) != 0) break;
    if ((fds[0].revents & POLLIN) == 0) continue;
    char chunk[512];
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) continue;
    line.Queue(radio.Receive(std::string_view(chunk, static_cast<size_t>(n))), NowMicros());
    if (radio.ClonesSent() != sent) {
      sent = radio.ClonesSent();
      std::cerr << options.name << ": Clone In answered (" << sent << ")\n";
    }
    if (radio.ClonesStored() != stored) {
      stored = radio.ClonesStored();
      std::cerr << options.name << ": Clone Out stored (" << stored << ")\n";
      if (!options.save.empty()) {
        if (SaveCloneFile(options.save, radio.Memory(), error)) {
          std::cerr << options.name << ": memory written to " << options.save << "\n";
        } else {
          std::cerr << options.name << ": " << error << "\n";
        }
      }
    }
  }
  close(slave);
  close(master);
  if (signals >= 0) close(signals);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc > 0 && argv[0][0] != '\0') {
    const std::string_view started(argv[0]);
    options.name = started.substr(started.find_last_of('/') + 1);
  }
  switch (ParseOptions(argc, argv, options)) {
    case 1:
      std::printf(kUsage, options.name.c_str());
      return 0;
    case 2:
      return 2;
    default:
      return Run(options);
  }
}
