#include "cli/cli_clone.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "base/keys.h"
#include "cli/table_cells.h"
#include "comm/clone_transfer.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/serial_port.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace sw7240 {

namespace {

constexpr int kBarWidth = 20;

// The user's request to stop, shared by the transfers of one run: sticky once seen.
class Interrupts {
 public:
  explicit Interrupts(int fd) : fd_(fd) {}
  int Descriptor() const { return fd_; }
  bool Poll() {
    pollfd waiting{fd_, POLLIN, 0};
    while (fd_ >= 0 && poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0) {
      char buffer[256];
      if (read(fd_, buffer, sizeof buffer) <= 0) break;
      seen_ = true;
    }
    return seen_;
  }
  // True the first time only: the caller tells the user once.
  bool FirstNotice() { return !noticed_.exchange(true); }

 private:
  int fd_;
  std::atomic<bool> seen_{false};
  std::atomic<bool> noticed_{false};
};

// The progress of every transfer on one line of standard error, when it is a terminal. With
// --verify a radio's progress runs through its Clone Out and then the reading back.
class ProgressBoard {
 public:
  ProgressBoard(std::ostream& err, bool enabled, std::string title,
                std::vector<std::string> devices, int stages, Clock& clock)
      : err_(err),
        enabled_(enabled),
        title_(std::move(title)),
        devices_(std::move(devices)),
        stages_(stages),
        clock_(clock),
        done_(devices_.size(), 0),
        startMs_(clock.MonotonicMilliseconds()) {}

  void Update(size_t index, const CloneProgress& progress) {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    // A reading back follows the radio's Clone Out.
    const bool second = stages_ > 1 && progress.mode == kCloneIn;
    done_[index] = (second ? progress.blockCount : 0) + progress.block;
    total_ = stages_ * progress.blockCount;
    const int least = *std::min_element(done_.begin(), done_.end());
    const double elapsed = static_cast<double>(clock_.MonotonicMilliseconds() - startMs_) / 1000;
    const double left = least > 0 ? elapsed / least * (total_ - least) : -1;
    err_ << "\r" << ProgressLine(title_, devices_, done_, total_, left) << "\x1b[K" << std::flush;
    shown_ = true;
  }
  // A message between progress lines.
  void Say(const std::string& text) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    err_ << text << "\n" << std::flush;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    ClearLocked();
  }

 private:
  void ClearLocked() {
    if (shown_) err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

  std::ostream& err_;
  const bool enabled_;
  const std::string title_;
  const std::vector<std::string> devices_;
  const int stages_;
  Clock& clock_;
  std::mutex mutex_;
  std::vector<int> done_;
  int total_ = 0;
  const int64_t startMs_;
  bool shown_ = false;
};

// The terminal of one transfer: no screen, Esc once the user asked to stop.
class CloneTerminal final : public Terminal {
 public:
  CloneTerminal(Interrupts& interrupts, ProgressBoard& board, int mode)
      : interrupts_(interrupts), board_(board), mode_(mode) {}

  void Present(const VirtualScreen&) override {}
  std::optional<std::string> ReadKey(int) override {
    if (!interrupts_.Poll()) return std::nullopt;
    if (mode_ == kCloneOut && interrupts_.FirstNotice()) {
      board_.Say("sw7240: a Clone Out cannot be interrupted; it ends in a few seconds");
    }
    return std::string(KeyEsc);
  }
  bool SupportsColor() const override { return false; }
  int InputDescriptor() const override { return interrupts_.Descriptor(); }

 private:
  Interrupts& interrupts_;
  ProgressBoard& board_;
  const int mode_;
};

// Every port number opens the one device, and the reason of a failed open is kept.
class DevicePorts final : public SerialPorts {
 public:
  DevicePorts(const Platform& platform, std::string device)
      : platform_(platform), device_(std::move(device)) {}
  SerialOpen Open(int, int speed) override {
    SerialOpen open =
        platform_.serial ? platform_.serial->OpenDevice(device_, speed) : SerialOpen{};
    if (!open.line) reason_ = open.reason.empty() ? device_ + ": cannot be opened" : open.reason;
    return open;
  }
  const std::string& Reason() const { return reason_; }

 private:
  const Platform& platform_;
  std::string device_;
  std::string reason_;
};

struct Transfer {
  int result = 0;
  std::string reason;  // why the port did not open
  MemoryImage image;   // after the transfer
};

Transfer RunTransfer(CliSession& session, int mode, const std::string& device,
                     const MemoryImage& image, Interrupts& interrupts, ProgressBoard& board,
                     size_t index) {
  CloneTerminal terminal(interrupts, board, mode);
  DevicePorts ports(session.platform, device);
  Platform platform;
  platform.terminal = &terminal;
  platform.clock = session.platform.clock;
  platform.serial = &ports;
  ProgramState state(platform);
  state.image = image;
  const ProgramState& main = session.state;
  Transfer transfer;
  transfer.result = RunCloneTransfer(
      state, mode, main.modelCode, main.modelVersion, 1, main.serialLineSpeed, CloneTiming{},
      [&board, index](const CloneProgress& progress) { board.Update(index, progress); });
  transfer.reason = ports.Reason();
  transfer.image = state.image;
  return transfer;
}

std::string Failure(const CliSession& session, const Transfer& transfer) {
  std::string text = ErrorMessage(session, transfer.result);
  if (!transfer.reason.empty())
    text += " (" + transfer.reason + ")";
  else if (transfer.result == 77)
    text += " (no answer, or a frame that failed its checks)";
  return text;
}

// Bytes that differ from the image in every place: blocks a radio did not send show up.
MemoryImage Unlike(const MemoryImage& image) {
  MemoryImage other = image;
  Bytes raw = image.Raw();
  for (char& c : raw) c = static_cast<char>(~static_cast<unsigned char>(c));
  other.SetRaw(raw);
  return other;
}

int CloneIn(CliSession& session, const CliOptions& options, const std::string& device,
            Interrupts& interrupts) {
  // A file that could never be written is told before the radio is read.
  ResolvedPath target;
  if (const int error = session.platform.files->Resolve(options.files[0], target)) {
    ReportError(session, options.files[0] + ": " + ErrorMessage(session, error));
    return 1;
  }
  ProgressBoard board(session.streams.err, session.streams.errIsTerminal, "Clone In", {device}, 1,
                      *session.platform.clock);
  const Transfer transfer =
      RunTransfer(session, kCloneIn, device, session.state.image, interrupts, board, 0);
  board.Clear();
  const std::string& path = options.files[0];
  if (transfer.result != 0) {
    ReportError(session,
                device + ": " + Failure(session, transfer) + "; " + path + " was not written");
    return 1;
  }
  session.state.image = transfer.image;
  if (!SaveCloneData(session, path)) return 1;
  session.streams.out << device << ": Clone In done, " << path << " written\n";
  return 0;
}

int CloneOut(CliSession& session, const CliOptions& options, std::vector<std::string> devices,
             Interrupts& interrupts) {
  if (!LoadCloneData(session, options.files[0])) return 1;
  const MemoryImage image = session.state.image;
  ProgressBoard board(session.streams.err, session.streams.errIsTerminal,
                      options.verify ? "Clone Out and verify" : "Clone Out", devices,
                      options.verify ? 2 : 1, *session.platform.clock);
  struct Outcome {
    Transfer out;
    std::optional<Transfer> verify;
  };
  std::vector<Outcome> outcomes(devices.size());
  {
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < devices.size(); ++i) {
      threads.emplace_back([&, i] {
        outcomes[i].out = RunTransfer(session, kCloneOut, devices[i], image, interrupts, board, i);
        if (outcomes[i].out.result == 0 && options.verify) {
          outcomes[i].verify =
              RunTransfer(session, kCloneIn, devices[i], Unlike(image), interrupts, board, i);
        }
      });
    }
  }
  board.Clear();
  int failed = 0;
  for (size_t i = 0; i < devices.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    std::ostream& out = session.streams.out;
    if (outcome.out.result != 0) {
      out << devices[i] << ": Clone Out failed: " << Failure(session, outcome.out) << "\n";
      ++failed;
      continue;
    }
    if (!outcome.verify) {
      out << devices[i] << ": Clone Out done\n";
      continue;
    }
    if (outcome.verify->result != 0) {
      out << devices[i]
          << ": Clone Out done; reading back failed: " << Failure(session, *outcome.verify) << "\n";
      ++failed;
      continue;
    }
    const std::vector<std::string> differences =
        DiffImages(session.state, image, outcome.verify->image);
    if (differences.empty()) {
      out << devices[i] << ": Clone Out done, verified\n";
      continue;
    }
    ++failed;
    out << devices[i] << ": Clone Out done, but the radio differs from the file:\n";
    for (const std::string& line : differences) out << "  " << line << "\n";
  }
  if (failed > 0 && devices.size() > 1) {
    ReportError(session, std::to_string(failed) + " of " + std::to_string(devices.size()) +
                             " radios failed");
  } else if (failed > 0) {
    ReportError(session, devices[0] + ": failed");
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

std::string ProgressLine(const std::string& title, const std::vector<std::string>& devices,
                         const std::vector<int>& done, int total, double secondsLeft) {
  std::string line = title + " ";
  line += devices.size() == 1 ? devices[0] : std::to_string(devices.size()) + " radios";
  int sum = 0;
  for (int d : done) sum += d;
  const int all = std::max(1, total * static_cast<int>(done.size()));
  const int filled = kBarWidth * sum / all;
  line += " [" + std::string(static_cast<size_t>(filled), '#') +
          std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] ";
  std::string counts;
  for (int d : done) counts += (counts.empty() ? "" : ",") + std::to_string(d);
  line += counts + "/" + std::to_string(total);
  if (secondsLeft >= 0) {
    line += ", " + std::to_string(static_cast<int>(std::ceil(secondsLeft))) + " s left";
  }
  if (line.size() > 79) line.resize(79);
  return line;
}

int RunCloneOption(CliSession& session, const CliOptions& options) {
  std::vector<std::string> devices = options.ports;
  if (devices.empty()) {
    const std::string com1 = session.platform.serial ? session.platform.serial->DevicePath(1) : "";
    if (com1.empty()) {
      ReportError(session, "no serial device for COM1: give --port DEVICE or set SW7240_COM1");
      return 1;
    }
    devices.push_back(com1);
  }
  Interrupts interrupts(session.platform.stops ? session.platform.stops->Descriptor() : -1);
  if (options.action == CliAction::kCloneIn) {
    return CloneIn(session, options, devices[0], interrupts);
  }
  return CloneOut(session, options, std::move(devices), interrupts);
}

}  // namespace sw7240
