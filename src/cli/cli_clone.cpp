// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_clone.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "cli/cli_clone_report.h"
#include "cli/cli_clone_transfer.h"
#include "files/history.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/file_facts.h"
#include "platform/line_trace.h"
#include "platform/open_files.h"
#include "platform/serial_port.h"
#include "platform/state_folder.h"
#include "platform/stop_signals.h"
#include "radio/identity.h"
#include "sheets/table_cells.h"

namespace sw7240 {

namespace {

// Bytes that differ from the image in every place: blocks a radio did not send show up.
MemoryImage Unlike(const MemoryImage& image) {
  // The copy carries over whatever the image holds besides its raw bytes; then each raw byte is
  // complemented, 0x00 to 0xFF and 0x5A to 0xA5, so no byte equals the one it came from. CloneOut
  // starts its read-back from this image: if it started from the written one, a block that did not
  // arrive would compare as equal.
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
  // The model text is joined here, once, so that the transfer threads share a constant and need
  // not read session.state for it.
  explicit RadioHistory(const CliSession& session)
      : folder_(session.platform.stateFolder),
        header_(session.state.modelCode + session.state.modelVersion) {}
  // Whether copies are kept at all (the folder can still turn out unusable).
  bool Keeps() const { return folder_ != nullptr && folder_->Enabled(); }
  // Called from several transfer threads at once. Without a usable folder the result is empty, and
  // CloneOut takes an empty path to mean that no copy exists.
  KeepResult Keep(const CopyKind& kind, const std::string& device, const MemoryImage& image) {
    if (!Keeps()) return {};
    KeepResult kept = KeepImage(*folder_, kind, device, image, header_);
    // Only a problem marked as its first telling is queued, so one cause is not listed for each
    // radio; the caller still gets the problem in the result for its own message. The lock guards
    // the list alone, so radios do not wait for one another's copies here.
    if (!kept.problem.empty() && kept.firstTelling) {
      std::lock_guard lock(mutex_);
      problems_.push_back(kept.problem);
    }
    return kept;
  }
  // Reads problems_ without the lock, so it may run only after RunRadios has returned and its
  // threads are joined.
  void TellProblems(CliSession& session) {
    for (const std::string& problem : problems_) {
      ReportError(session, "no copy kept in the radio history: " + problem);
    }
    if (folder_ != nullptr) {
      for (const std::string& notice : folder_->TakeNotices()) ReportError(session, notice);
    }
  }

 private:
  StateFolder* folder_;
  const std::string header_;
  std::mutex mutex_;
  std::vector<std::string> problems_;
};

// Each radio at once holds its line open, and for a moment the folder, lock and listing that
// keeping its copy in the history opens; the spare is for the standard streams, the report and
// clone data files, the trace, the libraries and the stop signals.
constexpr size_t kFilesPerRadio = 4;
constexpr size_t kFilesSpare = 24;

// How many radios can run at once: all of them, once the soft limit of open files is raised to
// the hard one; when even that is too few, as many as fit, and the user is told.
size_t RadiosAtOnce(CliSession& session, size_t radios) {
  // Without the service, or for a single radio, there is nothing to share out. A limit of 0 from
  // RaiseLimit is likewise taken as no limit to reckon with.
  OpenFiles* files = session.platform.openFiles;
  if (files == nullptr || radios <= 1) return radios;
  const size_t limit = files->RaiseLimit();
  if (limit == 0) return radios;
  const size_t used = files->OpenNow() + kFilesSpare;
  // With a limit of 256 and 20 files open, used is 44 and (256 - 44) / 4 gives room for 53 radios.
  // The comparison comes first because the values are unsigned: a limit below used would wrap
  // round to a huge room.
  const size_t room = limit > used ? (limit - used) / kFilesPerRadio : 0;
  if (room >= radios) return radios;
  // At least one radio runs even when the reckoning leaves no room; with 0 threads RunRadios would
  // return without doing any work.
  const size_t atOnce = std::max<size_t>(room, 1);
  ReportError(session, "open files are limited to " + std::to_string(limit) +
                           " (ulimit -n), too few for " + std::to_string(radios) +
                           " radios at once: they run " + std::to_string(atOnce) + " at a time");
  return atOnce;
}

// Runs work(i) for every radio, each on a thread of its own, at most atOnce at a time: a radio
// starts as soon as another is done.
void RunRadios(size_t count, size_t atOnce, const std::function<void(size_t)>& work) {
  // The threads draw their indexes from this counter, and its atomic increment hands each index to
  // one thread only. It is declared before the threads on purpose: they are destroyed first, and a
  // jthread joins when destroyed, so the counter outlives its users. The return therefore means
  // that all work is done, which lets callers read the results without locks. An exception leaving
  // work would end the program.
  std::atomic<size_t> next{0};
  std::vector<std::jthread> threads;
  for (size_t t = 0; t < std::min(count, atOnce); ++t) {
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < count;) work(i);
    });
  }
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The name of a port as part of a file name: the device path below /dev, "/" as "-".
std::string PortFileName(const std::string& device) {
  // "/dev/ttyUSB0" becomes "ttyUSB0" and "/dev/serial/by-id/x" becomes "serial-by-id-x". Leading
  // slashes go first, or the name would start with "-". A path of slashes alone ends up empty and
  // becomes "port". Different paths can give the same name, such as "a/b" and "a-b";
  // FleetFileNames sorts that out.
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
  // Counted in a pass of its own, so that the first radio with a shared ID gets its port's name
  // too, not just the later ones.
  std::map<std::string, int> uses;
  for (const std::string& id : dscIds) {
    if (!id.empty()) ++uses[id];
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::string port = PortFileName(devices[i]);
    const std::string& id = dscIds[i];
    // Two radios with ID 1234567890 on ttyUSB0 and ttyUSB1 give 1234567890-ttyUSB0.qlx and
    // 1234567890-ttyUSB1.qlx; a radio alone with that ID gives 1234567890.qlx.
    std::string base = id.empty() ? port : uses[id] > 1 ? id + "-" + port : id;
    std::string name = base + ".qlx";
    // Names can still meet when two ports reduce to the same text: the second "a-b.qlx" becomes
    // "a-b-2.qlx", the third "a-b-3.qlx". Without this, one radio's file would replace another's
    // in the same run.
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
      name = base + "-" + std::to_string(n) + ".qlx";
    }
    names.push_back(name);
  }
  return names;
}

// A path that cannot be resolved, does not exist or has no readable facts counts as no directory;
// callers that need the reason resolve the path themselves.
bool IsDirectory(const CliSession& session, const std::string& path) {
  ResolvedPath resolved;
  if (session.platform.files->Resolve(path, resolved) != 0 || !resolved.exists) return false;
  const std::optional<FileFacts> facts = FileFactsOf(resolved.posix);
  return facts && facts->directory;
}

// Every port can be opened and the trace written: told before any radio is touched.
bool ReadyToStart(CliSession& session, const CliOptions& options,
                  const std::vector<std::string>& devices, std::unique_ptr<LineTrace>& trace) {
  // The first port with a problem ends the check, so one bad port keeps the whole fleet from
  // starting. On success `trace` is set only if a trace was asked for; a null trace with a true
  // result means a run without one.
  SerialPorts* ports = session.platform.serial;
  for (const std::string& device : devices) {
    if (const std::string problem = ports ? ports->Check(device) : device + ": no serial ports";
        !problem.empty()) {
      ReportError(session, problem + "; " + kSeePorts);
      return false;
    }
  }
  if (options.tracePath.empty()) return true;
  ResolvedPath resolved;
  std::string problem;
  if (const int error = session.platform.files->Resolve(options.tracePath, resolved)) {
    problem = ShownName(options.tracePath) + ": " + ErrorMessage(session, error);
  } else {
    trace = LineTrace::Open(resolved.posix, problem);
  }
  // Both ways of failing arrive here with `trace` still null and `problem` filled in.
  if (!trace) ReportError(session, "--trace " + problem);
  return trace != nullptr;
}

// Runs in three steps: checks that can refuse the run, the transfers on their threads, then
// naming, saving and reporting on this thread alone. Saving has to wait for the threads because it
// replaces session.state.image, which they read as their starting image.
int CloneIn(CliSession& session, const CliOptions& options, const std::vector<std::string>& devices,
            CliStop& stop) {
  const std::string& target = options.files[0];
  // Several radios go into a folder; one radio into a file, or a folder when one is named.
  const bool intoFolder = devices.size() > 1 || IsDirectory(session, target);
  // A single radio may name a file that does not exist yet, but a fleet needs a directory that is
  // already there; none is created here.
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
  std::unique_ptr<LineTrace> trace;
  if (!ReadyToStart(session, options, devices, trace)) return 1;
  Clock& clock = *session.platform.clock;
  RadioHistory history(session);
  const size_t atOnce = RadiosAtOnce(session, devices.size());
  ProgressBoard board(session.streams, "Clone In", devices, 1, clock);
  const CloneRun run{session, stop, board, trace.get()};
  // Both lists have their full size before the threads start. Each thread writes only the elements
  // at its own index and nothing is moved, so no lock is needed.
  std::vector<Transfer> transfers(devices.size());
  std::vector<RadioRecord> records(devices.size());
  RunRadios(devices.size(), atOnce, [&](size_t i) {
    records[i].startSeconds = clock.UnixSeconds();
    transfers[i] = RunTransfer(run, CloneMode::kIn, devices[i], session.state.image, i, 0);
    // The copy goes into the history before the clone data file is written, so the memory read is
    // not lost with a file that cannot be saved.
    if (transfers[i].Done()) {
      history.Keep(KeptKind::kFromRadio, devices[i], transfers[i].image);
    }
    board.Finish(i, transfers[i].Done());
    records[i].endSeconds = clock.UnixSeconds();
  });
  // The progress line has to be gone before messages are written, or they would be appended to it.
  board.Clear();

  history.TellProblems(session);
  std::vector<std::string> dscIds;
  for (size_t i = 0; i < devices.size(); ++i) {
    RadioRecord& record = records[i];
    record.device = devices[i];
    record.direction = "clone-in";
    const Transfer& transfer = transfers[i];
    if (transfer.Done()) TakeIdentities(record, transfer.image);
    // A radio that was not read gets an empty ID, not a missing one: FleetFileNames pairs the two
    // lists by index.
    dscIds.push_back(transfer.Done() ? IdentityDigits(transfer.image, kDscIdAddress) : "");
  }
  const std::vector<std::string> names = FleetFileNames(devices, dscIds);
  size_t failed = 0;
  size_t stopped = 0;
  bool portMayExplain = false;
  std::ostream& out = session.streams.out;
  for (size_t i = 0; i < devices.size(); ++i) {
    RadioRecord& record = records[i];
    const Transfer& transfer = transfers[i];
    const std::string path = intoFolder ? target + "/" + names[i] : target;
    if (!transfer.Done()) {
      record.result = transfer.Stopped() ? "stopped" : "failed";
      record.message = transfer.reason;
      (transfer.Stopped() ? stopped : failed) += 1;
      portMayExplain = portMayExplain || transfer.portMayExplain;
      // A single radio's failure is told in full on standard error. A fleet's goes on the radio's
      // own line of the output, and the hint about the ports is saved for one closing message.
      if (devices.size() == 1) {
        ReportError(session, ShownName(devices[i]) + ": Clone In " +
                                 (transfer.Stopped() ? "" : "failed: ") + transfer.reason + "; " +
                                 ShownName(path) + " was not written" +
                                 (transfer.portMayExplain ? std::string("; ") + kSeePorts : ""));
      } else {
        out << ShownName(devices[i]) << ": Clone In " << (transfer.Stopped() ? "" : "failed: ")
            << ControlsEscaped(transfer.reason) << "\n";
      }
      continue;
    }
    // SaveCloneData takes what it writes from the session, so each radio's memory is put there in
    // turn; afterwards the session holds the last radio read.
    session.state.image = transfer.image;
    if (!SaveCloneData(session, path)) {
      record.result = "failed";
      record.message = ShownName(path) + " could not be written";
      // A memory that was read but not saved counts as failed, which keeps the sum below right: of
      // 5 radios with 1 failed and 1 stopped, 3 are "read".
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
  // The report is written whatever became of the radios, and failing to write it makes the exit
  // code 1 even if all of them were read.
  const bool reported = WriteReport(session, options, records);
  if (devices.size() > 1 && failed + stopped > 0) {
    ReportError(session, std::to_string(failed + stopped) + " of " +
                             std::to_string(devices.size()) + " radios not read" +
                             (portMayExplain ? std::string("; ") + kSeePorts : ""));
  }
  return failed + stopped == 0 && reported ? 0 : 1;
}

// One radio of a Clone Out, through its stages.
struct CloneOutRadio {
  // For the three transfers here, an empty optional means that the stage did not begin, and a
  // value that is not Done() means that it began and did not complete. The reporting in CloneOut
  // tells its cases apart by this.
  std::optional<Transfer> backup;  // the radio read first
  KeepResult backupCopy;           // its copy in the radio history
  bool stoppedBeforeWriting = false;
  MemoryImage written;  // what was sent to it
  std::optional<Transfer> out;
  std::optional<Transfer> verify;
  bool verifyStopped = false;  // the read-back was skipped at the user's request
};

// Each radio passes through up to three stages on its thread: read, write, read back. A stage runs
// only if the one before it succeeded, and a stop is looked for before the write and before the
// read-back. The threads only fill in CloneOutRadio; all counting and printing follows once they
// are joined.
int CloneOut(CliSession& session, const CliOptions& options,
             const std::vector<std::string>& devices, CliStop& stop) {
  RadioHistory history(session);
  if (options.backup && !history.Keeps()) {
    ReportError(session,
                "--backup keeps the radios' memories in the radio history, and "
                "SW7240_STATE is empty: no history is kept");
    return 1;
  }
  if (!ReportCanBeWritten(session, options)) return 1;
  if (!LoadCloneData(session, options.files[0])) return 1;
  std::unique_ptr<LineTrace> trace;
  if (!ReadyToStart(session, options, devices, trace)) return 1;
  // A constant copy of the file's image for all threads; each radio then gets its own copy to
  // send, since the identities put into it differ.
  const MemoryImage image = session.state.image;
  const bool fleet = devices.size() > 1;
  // A fleet keeps each radio's identities unless told otherwise, and needs them read.
  const bool keepIdentity = fleet ? !options.sameIdentity : options.keepIdentity;
  // A fleet is read first even when it is to share one identity, so each radio's old memory can go
  // into the history before it is overwritten.
  const bool readFirst = fleet || options.backup || keepIdentity;
  // Must agree with the stage numbers passed to RunTransfer, because the progress total is this
  // count times the blocks of one transfer. A fleet with verify has 3 stages, numbered 0, 1 and 2;
  // a plain Clone Out to one radio has 1.
  const int stages = 1 + (readFirst ? 1 : 0) + (options.verify ? 1 : 0);
  std::string title = options.verify ? "Clone Out and verify" : "Clone Out";
  if (readFirst) title = "Backup, " + title;
  Clock& clock = *session.platform.clock;
  const size_t atOnce = RadiosAtOnce(session, devices.size());
  ProgressBoard board(session.streams, title, devices, stages, clock);
  const CloneRun run{session, stop, board, trace.get()};
  std::vector<CloneOutRadio> radios(devices.size());
  std::vector<RadioRecord> records(devices.size());
  RunRadios(devices.size(), atOnce, [&](size_t i) {
    CloneOutRadio& radio = radios[i];
    records[i].startSeconds = clock.UnixSeconds();
    int stage = 0;
    radio.written = image;
    if (readFirst) {
      radio.backup = RunTransfer(run, CloneMode::kIn, devices[i], image, i, stage++);
      if (radio.backup->Done()) {
        radio.backupCopy = history.Keep(KeptKind::kFromRadio, devices[i], radio.backup->image);
        // Must come before the write: radio.written is what gets sent, and also what the read-back
        // is compared with.
        if (keepIdentity) CopyIdentities(radio.backup->image, radio.written);
      }
    }
    // A backup that was asked for and could not be kept leaves the radio as it is.
    const bool backupLost = options.backup && radio.backupCopy.path.empty();
    // Writing goes ahead if no read was wanted, or if it succeeded and a demanded backup has its
    // file. Without --backup, a copy that could not be kept does not hold up the write.
    if (!radio.backup || (radio.backup->Done() && !backupLost)) {
      // Asked as late as possible, because once the blocks are being sent the transfer runs to its
      // end.
      if (stop.Asked()) {
        radio.stoppedBeforeWriting = true;
      } else {
        radio.out = RunTransfer(run, CloneMode::kOut, devices[i], radio.written, i, stage++);
        // A failure with failedBlock above 0 is recorded as a partial write with the block it
        // reached, for example 12 of the image's total. At 0 no block was counted as sent, so
        // there is no copy to keep.
        if (radio.out->Done()) {
          history.Keep(KeptKind::kToRadio, devices[i], radio.written);
        } else if (radio.out->failedBlock > 0) {
          // The radio holds part of it now.
          history.Keep(CopyKind::FailedWrite(radio.out->failedBlock,
                                             static_cast<int>(radio.written.Blocks().size())),
                       devices[i], radio.written);
        }
      }
    }
    if (radio.out && radio.out->Done() && options.verify) {
      if (stop.Asked()) {
        radio.verifyStopped = true;
      } else {
        // The last stage, so `stage` needs no further increment: it is 2 after a read and a write,
        // 1 after a write alone.
        radio.verify =
            RunTransfer(run, CloneMode::kIn, devices[i], Unlike(radio.written), i, stage);
        radio.verifyStopped = radio.verify->Stopped();
        if (radio.verify->Done()) {
          history.Keep(KeptKind::kFromRadio, devices[i], radio.verify->image);
        }
      }
    }
    // Decides only whether the progress line counts the radio as done or failed; the wording and
    // the totals are worked out again below.
    const bool written = radio.out && radio.out->Done();
    const bool verified =
        radio.verify && radio.verify->Done() && radio.verify->image.Raw() == radio.written.Raw();
    board.Finish(i, written && (!options.verify || verified));
    records[i].endSeconds = clock.UnixSeconds();
  });
  board.Clear();
  history.TellProblems(session);

  size_t written = 0;
  size_t verified = 0;
  size_t failed = 0;
  size_t stopped = 0;
  size_t readBacksStopped = 0;
  bool portMayExplain = false;
  std::string failure;  // one radio's failure, for standard error
  std::ostream& out = session.streams.out;
  for (size_t i = 0; i < devices.size(); ++i) {
    const CloneOutRadio& radio = radios[i];
    RadioRecord& record = records[i];
    record.device = devices[i];
    record.direction = "clone-out";
    record.file = options.files[0];
    record.backup = radio.backupCopy.path;
    const std::string shown = ShownName(devices[i]);
    // A failure: on its line of the fleet, or standard error's line for one radio.
    const auto fail = [&](const std::string& what, const Transfer* transfer) {
      ++failed;
      const bool port = transfer != nullptr && transfer->portMayExplain;
      portMayExplain = portMayExplain || port;
      if (fleet) {
        out << shown << ": " << ControlsEscaped(what) << "\n";
      } else {
        failure = shown + ": " + what + (port ? std::string("; ") + kSeePorts : "");
      }
    };
    // The cases are tested in the order of the stages, and each one ends in `continue`. The later
    // ones rely on that when they use radio.out and radio.verify without checking that they hold a
    // value.
    if (radio.backup && !radio.backup->Done()) {
      const bool byUser = radio.backup->Stopped();
      record.result = byUser ? "stopped" : "not written";
      record.message = "reading the radio first: " + radio.backup->reason;
      if (byUser) {
        ++stopped;
        out << shown << ": not written: " << ControlsEscaped(record.message) << "\n";
      } else {
        fail("not written: " + record.message, &*radio.backup);
      }
      continue;
    }
    // Read completely, not written and not stopped: what remains is a backup that was demanded and
    // has no file.
    if (radio.backup && !radio.out && !radio.stoppedBeforeWriting) {
      record.result = "not written";
      record.message = "its backup could not be kept: " + radio.backupCopy.problem;
      fail("not written: " + record.message, nullptr);
      continue;
    }
    if (radio.stoppedBeforeWriting) {
      record.result = "stopped";
      record.message = "stopped before the Clone Out";
      ++stopped;
      out << shown << ": not written: stopped before the Clone Out\n";
      continue;
    }
    // radio.out holds a value here, since the cases above have taken every way of leaving it
    // empty.
    if (!radio.out->Done()) {
      record.result = "failed";
      record.message = radio.out->reason;
      fail("Clone Out failed: " + radio.out->reason, &*radio.out);
      continue;
    }
    // Counted before the read-back is judged, so one radio can be both written and failed: 3
    // radios with one bad read-back give "3 written, 2 verified, 1 failed".
    ++written;
    record.result = "written";
    // Taken from what was sent, not from the file, so the report shows the radio's own IDs when
    // they were kept.
    TakeIdentities(record, radio.written);
    std::string kept =
        keepIdentity ? "; kept its DSC ID " + record.dscId + ", ATIS ID " + record.atisId : "";
    if (options.backup) kept += "; backup " + ShownName(record.backup);
    if (!options.verify) {
      out << shown << ": Clone Out done" << kept << "\n";
      continue;
    }
    // Covers a read-back that was skipped as well as one broken off; past this point radio.verify
    // holds a value.
    if (radio.verifyStopped) {
      record.verify = "stopped";
      ++readBacksStopped;
      out << shown << ": Clone Out done" << kept << "; reading back stopped\n";
      continue;
    }
    if (!radio.verify->Done()) {
      record.verify = "failed";
      record.message = "reading back: " + radio.verify->reason;
      fail("Clone Out done" + kept + "; reading back failed: " + radio.verify->reason,
           &*radio.verify);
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
    out << shown << ": Clone Out done" << kept
        << ", but the radio differs from what was written:\n";
    for (const std::string& line : differences) out << "  " << line << "\n";
    // Counted here and not through `fail`, because the line with its list of differences is
    // already printed; a single radio adds only a short message for standard error.
    ++failed;
    if (!fleet) failure = shown + ": the radio differs from what was written";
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
  // A failure outranks a stop: with 1 radio failed and 2 stopped, the closing message names the
  // failure, and the stops appear only in the totals line.
  if (failed > 0) {
    ReportError(session, fleet ? std::to_string(failed) + " of " + std::to_string(devices.size()) +
                                     " radios failed" +
                                     (portMayExplain ? std::string("; ") + kSeePorts : "")
                               : failure);
  } else if (stopped + readBacksStopped > 0) {
    ReportError(session, "stopped: " + std::to_string(written) + " of " +
                             Plural(devices.size(), "radio", "radios") + " written" +
                             (options.verify ? ", " + std::to_string(verified) + " verified" : ""));
  }
  return failed + stopped + readBacksStopped == 0 && reported ? 0 : 1;
}

}  // namespace

// One CliStop serves all radios of the run and lives until the transfers have returned, which its
// tokens depend on. Any action other than kCloneIn is run as a Clone Out, so the caller must pass
// clone actions only.
int RunCloneOption(CliSession& session, const CliOptions& options) {
  std::vector<std::string> devices = options.ports;
  SerialPorts* ports = session.platform.serial;
  if (devices.empty()) {
    // An empty name stands for both no serial service and no device set for COM1; the user gets
    // the same advice for either.
    const std::string com1 = ports ? ports->PortName(1) : "";
    if (com1.empty()) {
      ReportError(session, "no serial device for COM1: give --port DEVICE or set SW7240_COM1");
      return 1;
    }
    devices.push_back(com1);
  }
  CliStop stop(session.platform.stops);
  if (options.action == CliAction::kCloneIn) {
    return CloneIn(session, options, devices, stop);
  }
  return CloneOut(session, options, devices, stop);
}

}  // namespace sw7240
