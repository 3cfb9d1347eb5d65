// SPDX-License-Identifier: GPL-3.0-or-later
// The state folder: recovery copies of work that was not saved, and the history of every
// memory read from or written to a radio, each kept as a file of its own.
//
// How it works: the folder is $SW7240_STATE when set (an empty value keeps nothing), else
// $XDG_STATE_HOME/sw7240, else ~/.local/state/sw7240; it and the folders above it are made
// 0700 when missing. A copy is written to a temporary name in the folder and flushed, then
// given its own name only where no file has that name yet (RENAME_NOREPLACE, or a hard link
// where the file system has no such rename), so a copy never replaces another, also between
// programs keeping one in the same second: the later takes the next sequence number. The name
// tells what a copy is:
//
//   20240501T143005Z_recovery_BOAT.QLX_0123456789.QLX
//   time (UTC)       kind     source   DSC ID
//
// the source being the port's device (without "/dev/") for a radio's memory, or a file's
// name; "_2" before the extension marks the second copy of that second. After each copy the
// oldest beyond kMostCopies go, and the temporary files of programs that are gone. A folder
// that cannot be used (cannot be made, not a folder, a symbolic link, read-only, full) keeps
// nothing, and the problem says why.
//
// A recovery copy can also be readied for the crash handlers: ArmRescueCopy prepares all it
// needs (the folder open, the content, the parts of the name), and WriteRescueCopy, called
// from a signal handler, writes it with async-signal-safe calls only.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"  // EnvironmentLookup

namespace sw7240 {

enum class KeptKind { kRecovery, kFromRadio, kToRadio, kReplaced };
// "recovery", "from-radio", "to-radio", "replaced": the word in the copy's name.
std::string_view KeptKindName(KeptKind kind);

// One copy in the folder, as its name tells it.
struct KeptCopy {
  std::string path;  // the folder and the name
  std::string name;
  int64_t unixSeconds = 0;
  std::string kind;    // KeptKindName
  std::string source;  // as in the name: "ttyUSB0", "BOAT.QLX"; "-" for none
  std::string dscId;   // as in the name: "0123456789", "OFF"; "-" when unknown
  int sequence = 1;
  int64_t madeNanoseconds = 0;  // when the file was written, to order copies of one second
};

struct KeepResult {
  std::string path;     // the copy; empty when none was kept
  std::string problem;  // why none was kept, for a line on standard error; empty when kept or off
  bool firstTelling = false;  // this problem was not reported by this folder before
};

// A name's source or DSC ID part: a device path without "/dev/", a file's name without its
// folders, then every character but letters, digits, ".", "+" and "-" made "-", cut to 40.
// "-" for an empty text.
std::string CopyNamePart(std::string_view text);
// The copy's name (parts as CopyNamePart makes them), written to `out` with a closing NUL,
// with no allocation or library call, so that a signal handler can use it. False when it does
// not fit.
bool FormatCopyName(char* out, size_t size, int64_t unixSeconds, std::string_view kind,
                    std::string_view source, std::string_view dscId, int sequence);
// Reads a copy's name back; false for any other name.
bool ParseCopyName(std::string_view name, KeptCopy& copy);

class StateFolder {
 public:
  static constexpr size_t kMostCopies = 200;

  // Decides the folder from the environment; makes nothing yet.
  StateFolder(const EnvironmentLookup& getenv, Clock& clock);
  ~StateFolder();
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  // False when SW7240_STATE is set and empty: nothing is kept, nothing is said.
  bool Enabled() const { return enabled_; }
  // The folder; empty when there is none (no HOME).
  const std::string& Path() const { return path_; }

  // Keeps `content` as a new copy. Safe to call from several threads at once.
  KeepResult Keep(KeptKind kind, std::string_view source, std::string_view dscId,
                  std::string_view content);
  // The copies newest first. A folder that does not exist holds none; one that cannot be
  // read leaves a problem.
  std::vector<KeptCopy> List(std::string* problem = nullptr) const;

  // Readies a recovery copy of `content` for WriteRescueCopy, replacing one readied before;
  // returns the problem when the folder cannot be used (nothing is readied then).
  std::string ArmRescueCopy(std::string_view source, std::string_view dscId,
                            std::string_view content);
  // Nothing is to be written by a crash handler any more.
  static void DisarmRescueCopy();

 private:
  // Makes the folder as needed and opens it; -1 and the problem when it cannot be used.
  int OpenFolder(std::string& problem);
  KeepResult Told(std::string problem);
  void Prune(int dirFd) const;

  Clock& clock_;
  bool enabled_ = true;
  std::string path_;
  std::string noPathReason_;
  std::mutex toldMutex_;
  std::set<std::string> told_;
};

// Writes the copy readied by ArmRescueCopy, once, and names it (or the failure) in one line
// on standard error. Async-signal-safe; does nothing when no copy is readied.
void WriteRescueCopy();

}  // namespace sw7240
