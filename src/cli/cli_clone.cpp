// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_clone.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "base/keys.h"
#include "base/text.h"
#include "cli/cli_history.h"
#include "cli/csv.h"
#include "cli/table_cells.h"
#include "comm/clone_transfer.h"
#include "files/history.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/serial_port.h"
#include "platform/state_folder.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "radio/identity.h"

namespace sw7240 {

namespace {

constexpr int kBarWidth = 20;

// The user's request to stop, shared by the transfers of one run: sticky once seen. One
// thread at a time looks, so that none waits in a read for what another took, or misses
// what another took and has not marked yet.
class Interrupts {
 public:
  explicit Interrupts(int fd) : fd_(fd) {}
  int Descriptor() const { return fd_; }
  bool Poll() {
    std::lock_guard lock(mutex_);
    // Everything waiting is taken, or a second Ctrl+C would wake every wait of a transfer.
    pollfd waiting{fd_, POLLIN, 0};
    while (fd_ >= 0 && poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0) {
      seen_ = true;
      char buffer[256];
      if (read(fd_, buffer, sizeof buffer) <= 0) break;
    }
    return seen_;
  }
  // True the first time only: the caller tells the user once.
  bool FirstNotice() { return !noticed_.exchange(true); }

 private:
  int fd_;
  std::mutex mutex_;
  std::atomic<bool> seen_{false};
  std::atomic<bool> noticed_{false};
};

// The progress of every radio on one line of standard error, when it is a terminal, as wide
// as the terminal. A radio's progress runs through its stages (reading it first, the Clone
// Out, reading back); the time left is the slowest radio's.
class ProgressBoard {
 public:
  ProgressBoard(const CliStreams& streams, std::string title, std::vector<std::string> devices,
                int stages, Clock& clock)
      : streams_(streams),
        title_(std::move(title)),
        devices_(std::move(devices)),
        stages_(stages),
        clock_(clock),
        radios_(devices_.size()),
        startMs_(clock.MonotonicMilliseconds()) {}

  void Update(size_t index, int stage, const CloneProgress& progress) {
    if (!streams_.errIsTerminal) return;
    std::lock_guard lock(mutex_);
    radios_[index].state = RadioProgress::kRunning;
    radios_[index].blocks = stage * progress.blockCount + progress.block;
    total_ = stages_ * progress.blockCount;
    DrawLocked(false);
  }
  // The radio's work is over.
  void Finish(size_t index, bool succeeded) {
    if (!streams_.errIsTerminal) return;
    std::lock_guard lock(mutex_);
    radios_[index].state = succeeded ? RadioProgress::kDone : RadioProgress::kFailed;
    DrawLocked(true);
  }
  // A message between progress lines.
  void Say(const std::string& text) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    streams_.err << text << "\n" << std::flush;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    ClearLocked();
  }

 private:
  static constexpr int64_t kRedrawMs = 100;  // a fleet tells many blocks a second

  void DrawLocked(bool now) {
    const int64_t nowMs = clock_.MonotonicMilliseconds();
    if (!now && shown_ && nowMs - drawnMs_ < kRedrawMs) return;
    drawnMs_ = nowMs;
    int least = -1;
    for (const RadioProgress& radio : radios_) {
      if (radio.state == RadioProgress::kDone || radio.state == RadioProgress::kFailed) continue;
      least = least < 0 ? radio.blocks : std::min(least, radio.blocks);
    }
    const double elapsed = static_cast<double>(nowMs - startMs_) / 1000;
    const double left = least > 0 ? elapsed / least * (total_ - least) : -1;
    const int columns = streams_.errColumns ? streams_.errColumns() : 80;
    streams_.err << "\r" << ProgressLine(title_, devices_, radios_, total_, left, columns)
                 << "\x1b[K" << std::flush;
    shown_ = true;
  }
  void ClearLocked() {
    if (shown_) streams_.err << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

  const CliStreams& streams_;
  const std::string title_;
  const std::vector<std::string> devices_;
  const int stages_;
  Clock& clock_;
  std::mutex mutex_;
  std::vector<RadioProgress> radios_;
  int total_ = 0;
  const int64_t startMs_;
  int64_t drawnMs_ = 0;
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

// What the line did during one transfer, for telling why it failed.
struct LineWatch {
  size_t bytesRead = 0;
  int64_t lastByteMs = 0;
  bool hungUp = false;
};

// A line that passes everything through and keeps a LineWatch.
class WatchedLine final : public SerialLine {
 public:
  WatchedLine(std::unique_ptr<SerialLine> line, Clock& clock, LineWatch& watch)
      : line_(std::move(line)), clock_(clock), watch_(watch) {}
  SerialIo Read(std::string& out, size_t max) override {
    const size_t before = out.size();
    const SerialIo io = line_->Read(out, max);
    if (out.size() > before) {
      watch_.bytesRead += out.size() - before;
      watch_.lastByteMs = clock_.MonotonicMilliseconds();
    }
    if (io.error != 0) watch_.hungUp = true;
    return io;
  }
  SerialIo Write(const char* data, size_t size) override { return line_->Write(data, size); }
  SerialIo Wait(int keyboardFd, bool wantWrite, int timeoutMs, LineEvents& events) override {
    const SerialIo io = line_->Wait(keyboardFd, wantWrite, timeoutMs, events);
    if (io.error != 0 || (events.hangup && !events.readable)) watch_.hungUp = true;
    return io;
  }

 private:
  std::unique_ptr<SerialLine> line_;
  Clock& clock_;
  LineWatch& watch_;
};

// Every port number opens the one device; the reason of a failed open is kept and the line
// watched.
class DevicePorts final : public SerialPorts {
 public:
  DevicePorts(const Platform& platform, std::string device, LineWatch& watch)
      : platform_(platform), device_(std::move(device)), watch_(watch) {}
  SerialOpen Open(int, int speed) override {
    SerialOpen open =
        platform_.serial ? platform_.serial->OpenDevice(device_, speed) : SerialOpen{};
    if (!open.line) {
      reason_ = open.reason.empty() ? device_ + ": cannot be opened" : open.reason;
      return open;
    }
    open.line = std::make_unique<WatchedLine>(std::move(open.line), *platform_.clock, watch_);
    return open;
  }
  const std::string& Reason() const { return reason_; }

 private:
  const Platform& platform_;
  std::string device_;
  LineWatch& watch_;
  std::string reason_;
};

// One transfer with one radio.
struct Transfer {
  int result = 77;     // 0 complete, 1 stopped by the user, 77 failed
  std::string reason;  // why not complete, in words
  MemoryImage image;   // after the transfer
};

std::string BlocksText(int blocks, int total) {
  return "block " + std::to_string(blocks) + " of " + std::to_string(total);
}

Transfer RunTransfer(CliSession& session, int mode, const std::string& device,
                     const MemoryImage& image, Interrupts& interrupts, ProgressBoard& board,
                     size_t index, int stage) {
  CloneTerminal terminal(interrupts, board, mode);
  LineWatch watch;
  DevicePorts ports(session.platform, device, watch);
  Platform platform;
  platform.terminal = &terminal;
  platform.clock = session.platform.clock;
  platform.serial = &ports;
  ProgramState state(platform);
  state.image = image;
  const ProgramState& main = session.state;
  const CloneTiming timing;
  int blocks = 0;  // blocks the radio took or sent so far
  Transfer transfer;
  transfer.result =
      RunCloneTransfer(state, mode, main.modelCode, main.modelVersion, 1, main.serialLineSpeed,
                       timing, [&](const CloneProgress& progress) {
                         // A Clone Out tells block n just before it goes: n - 1 have been taken.
                         blocks = mode == kCloneOut ? progress.block - 1 : progress.block;
                         board.Update(index, stage, progress);
                       });
  transfer.image = state.image;
  const int total = static_cast<int>(image.Blocks().size());
  const std::string after = " after " + BlocksText(blocks, total);
  const int64_t quietMs = platform.clock->MonotonicMilliseconds() - watch.lastByteMs;
  if (transfer.result == 0 && mode == kCloneIn && blocks < total) {
    // The radio's end frame came early: what did not arrive is not the radio's memory.
    transfer.result = 77;
    transfer.reason = "the radio ended the transfer" + after;
  } else if (transfer.result == 1) {
    transfer.reason = "stopped" + after;
  } else if (transfer.result != 0) {
    if (!ports.Reason().empty()) {
      transfer.reason = ports.Reason();
    } else if (watch.hungUp) {
      transfer.reason = "the radio hung up" + after;
    } else if (watch.bytesRead == 0) {
      transfer.reason = "no echo: nothing came back on the line";
    } else if (quietMs >= timing.frameTimeoutMs / 2) {
      transfer.reason = blocks == 0 && mode == kCloneIn ? "no answer from the radio"
                                                        : "the radio stopped answering" + after;
    } else {
      transfer.reason = "a frame failed its checks" + after;
    }
  }
  return transfer;
}

// Bytes that differ from the image in every place: blocks a radio did not send show up.
MemoryImage Unlike(const MemoryImage& image) {
  MemoryImage other = image;
  Bytes raw = image.Raw();
  for (char& c : raw) c = static_cast<char>(~static_cast<unsigned char>(c));
  other.SetRaw(raw);
  return other;
}

// The radio history: every memory read from a radio and every memory written to one, kept
// from the transfer threads. A problem with the folder is told once, after the transfers.
class RadioHistory {
 public:
  explicit RadioHistory(const CliSession& session)
      : folder_(session.platform.stateFolder),
        header_(session.state.modelCode + session.state.modelVersion) {}
  // Whether copies are kept at all (the folder can still turn out unusable).
  bool Keeps() const { return folder_ != nullptr && folder_->Enabled(); }
  KeepResult Keep(KeptKind kind, const std::string& device, const MemoryImage& image) {
    if (!Keeps()) return {};
    KeepResult kept = KeepImage(*folder_, kind, device, image, header_);
    if (!kept.problem.empty() && kept.firstTelling) {
      std::lock_guard lock(mutex_);
      problems_.push_back(kept.problem);
    }
    return kept;
  }
  void TellProblems(CliSession& session) {
    for (const std::string& problem : problems_) {
      ReportError(session, "no copy kept in the radio history: " + problem);
    }
  }

 private:
  StateFolder* folder_;
  const std::string header_;
  std::mutex mutex_;
  std::vector<std::string> problems_;
};

// What became of one radio: its line of the report.
struct RadioRecord {
  std::string device;
  std::string direction;  // "clone-in" or "clone-out"
  std::string result;     // "read", "written", "not written", "failed", "stopped"
  std::string dscId;      // ten digits or OFF; empty when not known
  std::string atisId;
  int64_t startSeconds = 0;  // Unix time
  int64_t endSeconds = 0;
  std::string verify;  // "verified", "differs", "failed", "stopped"; empty when not asked
  std::string file;
  std::string backup;   // the copy of the memory read before the Clone Out
  std::string message;  // why it failed
};

std::string IdentityShown(const MemoryImage& image, int address) {
  const std::string digits = IdentityDigits(image, address);
  return digits.empty() ? "OFF" : digits;
}

void TakeIdentities(RadioRecord& record, const MemoryImage& image) {
  record.dscId = IdentityShown(image, kDscIdAddress);
  record.atisId = IdentityShown(image, kAtisIdAddress);
}

std::string ReportText(const std::vector<RadioRecord>& records) {
  std::string csv = CsvRecord({"Port", "Direction", "Result", "DSC ID", "ATIS ID", "Start", "End",
                               "Verify", "File", "Backup", "Message"});
  for (const RadioRecord& r : records) {
    csv += CsvRecord({r.device, r.direction, r.result, r.dscId, r.atisId,
                      LocalTimeText(r.startSeconds), LocalTimeText(r.endSeconds), r.verify, r.file,
                      r.backup, r.message});
  }
  return csv;
}

// A report that could never be written, or that would replace the input, is told before
// any radio is touched.
bool ReportCanBeWritten(CliSession& session, const CliOptions& options) {
  const std::string& path = options.reportPath;
  if (path.empty()) return true;
  ResolvedPath resolved;
  if (const int error = session.platform.files->Resolve(path, resolved)) {
    ReportError(session, ShownName(path) + ": " + ErrorMessage(session, error));
    return false;
  }
  struct stat st {};
  if (resolved.exists && stat(resolved.posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    ReportError(session, ShownName(path) + ": is a directory");
    return false;
  }
  return !RefuseSameFile(session, options.files[0], path);
}

bool WriteReport(CliSession& session, const CliOptions& options,
                 const std::vector<RadioRecord>& records) {
  if (options.reportPath.empty()) return true;
  return WriteTextFile(session, options.reportPath, ReportText(records));
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The name of a port as part of a file name: the device path below /dev, "/" as "-".
std::string PortFileName(const std::string& device) {
  std::string name = device.starts_with("/dev/") ? device.substr(5) : device;
  name.erase(0, name.find_first_not_of('/'));
  for (char& c : name) {
    const bool plain =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    if (c == '/')
      c = '-';
    else if (!plain)
      c = '_';
  }
  return name.empty() ? "port" : name;
}

// The files of a fleet Clone In: each radio by its DSC ID, by its port when the identity is
// off; radios that share a DSC ID get their port's name as well.
std::vector<std::string> FleetFileNames(const std::vector<std::string>& devices,
                                        const std::vector<std::string>& dscIds) {
  std::map<std::string, int> uses;
  for (const std::string& id : dscIds) {
    if (!id.empty()) ++uses[id];
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::string port = PortFileName(devices[i]);
    const std::string& id = dscIds[i];
    std::string base = id.empty() ? port : uses[id] > 1 ? id + "-" + port : id;
    std::string name = base + ".qlx";
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
      name = base + "-" + std::to_string(n) + ".qlx";
    }
    names.push_back(name);
  }
  return names;
}

bool IsDirectory(const CliSession& session, const std::string& path) {
  ResolvedPath resolved;
  struct stat st {};
  return session.platform.files->Resolve(path, resolved) == 0 && resolved.exists &&
         stat(resolved.posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CloneIn(CliSession& session, const CliOptions& options, const std::vector<std::string>& devices,
            Interrupts& interrupts) {
  const std::string& target = options.files[0];
  // Several radios go into a folder; one radio into a file, or a folder when one is named.
  const bool intoFolder = devices.size() > 1 || IsDirectory(session, target);
  if (intoFolder && !IsDirectory(session, target)) {
    ReportError(session, ShownName(target) +
                             ": not a directory; --clone-in with several --port reads into a "
                             "directory, one file per radio");
    return 1;
  }
  // A file that could never be written is told before the radio is read.
  ResolvedPath resolved;
  if (const int error = session.platform.files->Resolve(target, resolved)) {
    ReportError(session, ShownName(target) + ": " + ErrorMessage(session, error));
    return 1;
  }
  if (!ReportCanBeWritten(session, options)) return 1;
  Clock& clock = *session.platform.clock;
  RadioHistory history(session);
  ProgressBoard board(session.streams, "Clone In", devices, 1, clock);
  std::vector<Transfer> transfers(devices.size());
  std::vector<RadioRecord> records(devices.size());
  {
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < devices.size(); ++i) {
      threads.emplace_back([&, i] {
        records[i].startSeconds = clock.UnixSeconds();
        transfers[i] = RunTransfer(session, kCloneIn, devices[i], session.state.image, interrupts,
                                   board, i, 0);
        if (transfers[i].result == 0) {
          history.Keep(KeptKind::kFromRadio, devices[i], transfers[i].image);
        }
        board.Finish(i, transfers[i].result == 0);
        records[i].endSeconds = clock.UnixSeconds();
      });
    }
  }
  board.Clear();

  history.TellProblems(session);
  std::vector<std::string> dscIds;
  for (size_t i = 0; i < devices.size(); ++i) {
    RadioRecord& record = records[i];
    record.device = devices[i];
    record.direction = "clone-in";
    const Transfer& transfer = transfers[i];
    if (transfer.result == 0) TakeIdentities(record, transfer.image);
    dscIds.push_back(transfer.result == 0 ? IdentityDigits(transfer.image, kDscIdAddress) : "");
  }
  const std::vector<std::string> names = FleetFileNames(devices, dscIds);
  size_t failed = 0;
  size_t stopped = 0;
  std::ostream& out = session.streams.out;
  for (size_t i = 0; i < devices.size(); ++i) {
    RadioRecord& record = records[i];
    const Transfer& transfer = transfers[i];
    const std::string path = intoFolder ? target + "/" + names[i] : target;
    if (transfer.result != 0) {
      record.result = transfer.result == 1 ? "stopped" : "failed";
      record.message = transfer.reason;
      (transfer.result == 1 ? stopped : failed) += 1;
      if (devices.size() == 1) {
        ReportError(session, ShownName(devices[i]) + ": Clone In " +
                                 (transfer.result == 1 ? "" : "failed: ") + transfer.reason + "; " +
                                 ShownName(path) + " was not written");
      } else {
        out << ShownName(devices[i]) << ": Clone In " << (transfer.result == 1 ? "" : "failed: ")
            << transfer.reason << "\n";
      }
      continue;
    }
    session.state.image = transfer.image;
    if (!SaveCloneData(session, path)) {
      record.result = "failed";
      record.message = ShownName(path) + " could not be written";
      ++failed;
      if (devices.size() > 1)
        out << ShownName(devices[i]) << ": Clone In done, but " << record.message << "\n";
      continue;
    }
    record.result = "read";
    record.file = path;
    out << ShownName(devices[i]) << ": Clone In done, " << ShownName(path) << " written\n";
  }
  if (devices.size() > 1) {
    out << devices.size() << " radios: " << devices.size() - failed - stopped << " read, " << failed
        << " failed" << (stopped > 0 ? ", " + std::to_string(stopped) + " stopped" : "") << "\n";
  }
  const bool reported = WriteReport(session, options, records);
  if (devices.size() > 1 && failed + stopped > 0) {
    ReportError(session, std::to_string(failed + stopped) + " of " +
                             std::to_string(devices.size()) + " radios not read");
  }
  return failed + stopped == 0 && reported ? 0 : 1;
}

// One radio of a Clone Out, through its stages.
struct CloneOutRadio {
  std::optional<Transfer> backup;  // the radio read first
  KeepResult backupCopy;           // its copy in the radio history
  bool stoppedBeforeWriting = false;
  MemoryImage written;  // what was sent to it
  std::optional<Transfer> out;
  std::optional<Transfer> verify;
  bool verifyStopped = false;  // the read-back was skipped at the user's request
};

int CloneOut(CliSession& session, const CliOptions& options,
             const std::vector<std::string>& devices, Interrupts& interrupts) {
  RadioHistory history(session);
  if (options.backup && !history.Keeps()) {
    ReportError(session,
                "--backup keeps the radios' memories in the radio history, and "
                "SW7240_STATE is empty: no history is kept");
    return 1;
  }
  if (!ReportCanBeWritten(session, options)) return 1;
  if (!LoadCloneData(session, options.files[0])) return 1;
  const MemoryImage image = session.state.image;
  const bool fleet = devices.size() > 1;
  // A fleet keeps each radio's identities unless told otherwise, and needs them read.
  const bool keepIdentity = fleet ? !options.sameIdentity : options.keepIdentity;
  const bool readFirst = fleet || options.backup || keepIdentity;
  const int stages = 1 + (readFirst ? 1 : 0) + (options.verify ? 1 : 0);
  std::string title = options.verify ? "Clone Out and verify" : "Clone Out";
  if (readFirst) title = "Backup, " + title;
  Clock& clock = *session.platform.clock;
  ProgressBoard board(session.streams, title, devices, stages, clock);
  std::vector<CloneOutRadio> radios(devices.size());
  std::vector<RadioRecord> records(devices.size());
  {
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < devices.size(); ++i) {
      threads.emplace_back([&, i] {
        CloneOutRadio& radio = radios[i];
        records[i].startSeconds = clock.UnixSeconds();
        int stage = 0;
        radio.written = image;
        if (readFirst) {
          radio.backup =
              RunTransfer(session, kCloneIn, devices[i], image, interrupts, board, i, stage++);
          if (radio.backup->result == 0) {
            radio.backupCopy = history.Keep(KeptKind::kFromRadio, devices[i], radio.backup->image);
            if (keepIdentity) CopyIdentities(radio.backup->image, radio.written);
          }
        }
        // A backup that was asked for and could not be kept leaves the radio as it is.
        const bool backupLost = options.backup && radio.backupCopy.path.empty();
        if (!radio.backup || (radio.backup->result == 0 && !backupLost)) {
          if (interrupts.Poll()) {
            radio.stoppedBeforeWriting = true;
          } else {
            radio.out = RunTransfer(session, kCloneOut, devices[i], radio.written, interrupts,
                                    board, i, stage++);
            if (radio.out->result == 0) {
              history.Keep(KeptKind::kToRadio, devices[i], radio.written);
            }
          }
        }
        if (radio.out && radio.out->result == 0 && options.verify) {
          if (interrupts.Poll()) {
            radio.verifyStopped = true;
          } else {
            radio.verify = RunTransfer(session, kCloneIn, devices[i], Unlike(radio.written),
                                       interrupts, board, i, stage);
            radio.verifyStopped = radio.verify->result == 1;
            if (radio.verify->result == 0) {
              history.Keep(KeptKind::kFromRadio, devices[i], radio.verify->image);
            }
          }
        }
        const bool written = radio.out && radio.out->result == 0;
        const bool verified = radio.verify && radio.verify->result == 0 &&
                              radio.verify->image.Raw() == radio.written.Raw();
        board.Finish(i, written && (!options.verify || verified));
        records[i].endSeconds = clock.UnixSeconds();
      });
    }
  }
  board.Clear();
  history.TellProblems(session);

  size_t written = 0;
  size_t verified = 0;
  size_t failed = 0;
  size_t stopped = 0;
  size_t readBacksStopped = 0;
  std::ostream& out = session.streams.out;
  for (size_t i = 0; i < devices.size(); ++i) {
    const CloneOutRadio& radio = radios[i];
    RadioRecord& record = records[i];
    record.device = devices[i];
    record.direction = "clone-out";
    record.file = options.files[0];
    record.backup = radio.backupCopy.path;
    const std::string shown = ShownName(devices[i]);
    if (radio.backup && radio.backup->result != 0) {
      const bool byUser = radio.backup->result == 1;
      record.result = byUser ? "stopped" : "not written";
      record.message = "reading the radio first: " + radio.backup->reason;
      (byUser ? stopped : failed) += 1;
      out << shown << ": not written: " << record.message << "\n";
      continue;
    }
    if (radio.backup && !radio.out && !radio.stoppedBeforeWriting) {
      record.result = "not written";
      record.message = "its backup could not be kept: " + radio.backupCopy.problem;
      ++failed;
      out << shown << ": not written: " << record.message << "\n";
      continue;
    }
    if (radio.stoppedBeforeWriting) {
      record.result = "stopped";
      record.message = "stopped before the Clone Out";
      ++stopped;
      out << shown << ": not written: stopped before the Clone Out\n";
      continue;
    }
    if (radio.out->result != 0) {
      record.result = "failed";
      record.message = radio.out->reason;
      ++failed;
      out << shown << ": Clone Out failed: " << radio.out->reason << "\n";
      continue;
    }
    ++written;
    record.result = "written";
    TakeIdentities(record, radio.written);
    std::string kept =
        keepIdentity ? "; kept its DSC ID " + record.dscId + ", ATIS ID " + record.atisId : "";
    if (options.backup) kept += "; backup " + ShownName(record.backup);
    if (!options.verify) {
      out << shown << ": Clone Out done" << kept << "\n";
      continue;
    }
    if (radio.verifyStopped) {
      record.verify = "stopped";
      ++readBacksStopped;
      out << shown << ": Clone Out done" << kept << "; reading back stopped\n";
      continue;
    }
    if (radio.verify->result != 0) {
      record.verify = "failed";
      record.message = "reading back: " + radio.verify->reason;
      ++failed;
      out << shown << ": Clone Out done" << kept
          << "; reading back failed: " << radio.verify->reason << "\n";
      continue;
    }
    const std::vector<std::string> differences =
        DiffImages(session.state, radio.written, radio.verify->image);
    if (differences.empty()) {
      record.verify = "verified";
      ++verified;
      out << shown << ": Clone Out done, verified" << kept << "\n";
      continue;
    }
    record.verify = "differs";
    record.message = "the radio differs from what was written";
    ++failed;
    out << shown << ": Clone Out done" << kept
        << ", but the radio differs from what was written:\n";
    for (const std::string& line : differences) out << "  " << line << "\n";
  }
  if (fleet) {
    out << devices.size() << " radios: " << written << " written, ";
    if (options.verify) out << verified << " verified, ";
    out << failed << " failed";
    if (stopped > 0) out << ", " << stopped << " not written (stopped)";
    if (readBacksStopped > 0) {
      out << "; reading back stopped on " << Plural(readBacksStopped, "radio", "radios");
    }
    out << "\n";
  }
  const bool reported = WriteReport(session, options, records);
  if (failed > 0) {
    ReportError(session, fleet ? std::to_string(failed) + " of " + std::to_string(devices.size()) +
                                     " radios failed"
                               : ShownName(devices[0]) + ": failed");
  } else if (stopped + readBacksStopped > 0) {
    ReportError(session, "stopped: " + std::to_string(written) + " of " +
                             Plural(devices.size(), "radio", "radios") + " written" +
                             (options.verify ? ", " + std::to_string(verified) + " verified" : ""));
  }
  return failed + stopped + readBacksStopped == 0 && reported ? 0 : 1;
}

}  // namespace

std::string ProgressLine(const std::string& title, const std::vector<std::string>& devices,
                         const std::vector<RadioProgress>& radios, int total, double secondsLeft,
                         int columns) {
  const size_t width = static_cast<size_t>(std::max(columns - 1, 1));  // the last column wraps
  const std::string left =
      secondsLeft >= 0 ? std::to_string(static_cast<int>(std::ceil(secondsLeft))) + " s left" : "";
  std::vector<std::string> lines;  // from the fullest to the shortest
  if (radios.size() == 1) {
    const int done = radios[0].blocks;
    const int filled = kBarWidth * std::clamp(done, 0, total) / std::max(total, 1);
    const std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') +
                            std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] ";
    const std::string count = std::to_string(done) + "/" + std::to_string(total);
    const std::string time = left.empty() ? "" : ", " + left;
    lines = {title + " " + devices[0] + " " + bar + count + time, title + " " + bar + count + time,
             bar + count + time, count + time};
  } else {
    int counts[4] = {};
    int slowest = -1;
    for (const RadioProgress& radio : radios) {
      ++counts[radio.state];
      if (radio.state == RadioProgress::kDone || radio.state == RadioProgress::kFailed) continue;
      slowest = slowest < 0 ? radio.blocks : std::min(slowest, radio.blocks);
    }
    const auto n = [&counts](RadioProgress::State state) { return std::to_string(counts[state]); };
    const std::string states = n(RadioProgress::kWaiting) + " waiting, " +
                               n(RadioProgress::kRunning) + " running, " + n(RadioProgress::kDone) +
                               " done, " + n(RadioProgress::kFailed) + " failed";
    const std::string shorter = n(RadioProgress::kWaiting) + " wait, " +
                                n(RadioProgress::kRunning) + " run, " + n(RadioProgress::kDone) +
                                " done, " + n(RadioProgress::kFailed) + " fail";
    const std::string brief = n(RadioProgress::kWaiting) + "w " + n(RadioProgress::kRunning) +
                              "r " + n(RadioProgress::kDone) + "d " + n(RadioProgress::kFailed) +
                              "f";
    std::string tail;
    std::string shortTail;
    if (slowest >= 0) {
      const std::string blocks = std::to_string(slowest) + "/" + std::to_string(total);
      tail = "; slowest " + blocks + (left.empty() ? "" : ", " + left);
      shortTail = " " + blocks + (left.empty() ? "" : " " + left);
    }
    const std::string fleet = std::to_string(radios.size()) + " radios: ";
    const std::string semicolon = shortTail.empty() ? "" : ";";
    lines = {title + " " + fleet + states + tail,
             fleet + states + tail,
             states + tail,
             states + semicolon + shortTail,
             shorter + semicolon + shortTail,
             brief + shortTail,
             brief};
  }
  for (const std::string& line : lines) {
    if (line.size() <= width) return line;
  }
  return lines.back().substr(0, width);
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
    return CloneIn(session, options, devices, interrupts);
  }
  return CloneOut(session, options, devices, interrupts);
}

}  // namespace sw7240
