// SPDX-License-Identifier: GPL-3.0-or-later
// The state folder: recovery copies of work that was not saved, and the history of every
// memory read from or written to a radio, each kept as a file of its own.
//
// How it works: the folder is $SW7240_STATE when set (an empty value keeps nothing), else
// $XDG_STATE_HOME/sw7240, else ~/.local/state/sw7240; it and the folders above it are made
// 0700 when missing. A folder that belongs to another user, can be written by others, is a
// symbolic link or is no folder is not used. The name tells what a copy is:
//
//   20240501T143005Z_recovery_BOAT.QLX_0123456789_417.QLX
//   time (UTC)       kind     source   DSC ID     number
//
// the source being the port's device (without "/dev/") for a radio's memory, or a file's
// name. Copies are numbered in the order they were made, by a counter in the folder
// (".copy-numbers", which is also the lock that whoever numbers or removes copies holds), so
// that a name once given is never given again and the order of making is known however the
// clock was set. A copy is written to a temporary name and flushed, then given its name where
// no file has that name yet (RENAME_NOREPLACE, or a hard link), so a copy never replaces
// another. Once it is on disk the oldest copies beyond kMostCopies go, and the temporary files
// of programs that are gone, as one listing of the folder finds them. No copy that a program
// still running made is removed: each such program lists the names it gave in a file of its
// own in the folder (a temporary name, held by a shared lock while the program runs; a list
// whose lock can be taken belongs to a program that has ended). When these copies alone are
// more than the folder keeps, it holds more until those programs end, and says so once.
//
// A recovery copy can also be readied for the crash handlers: ArmRescueCopy prepares all it
// needs (the folder open, the content, the parts of the name, its number), and
// WriteRescueCopy, called from a signal handler, writes it with async-signal-safe calls only;
// when the folder cannot be used, the handler says why in the line the ordinary end says.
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

// What a copy is: its kind and, for a write to a radio that failed part way, where it failed.
struct CopyKind {
  CopyKind(KeptKind k) : kind(k) {}  // a plain kind: NOLINT(google-explicit-constructor)
  // A write to a radio that failed at block `block` of `blockCount`.
  static CopyKind FailedWrite(int block, int blockCount);
  // The word in the copy's name: KeptKindName, or "to-radio-failed-at-12-of-29".
  std::string Word() const;

  KeptKind kind;
  int failedBlock = 0;
  int blockCount = 0;
};

// One copy in the folder, as its name tells it.
struct KeptCopy {
  std::string path;  // the folder and the name
  std::string name;
  int64_t unixSeconds = 0;
  std::string kind;    // CopyKind::Word as in the name
  std::string source;  // as in the name: "ttyUSB0", "BOAT.QLX"; "-" for none
  std::string dscId;   // as in the name: "0123456789", "OFF"; "-" when unknown
  // Its number in the folder, given in the order copies were made; 0 in a name from before
  // copies were numbered.
  int64_t number = 0;
  int64_t madeNanoseconds = 0;  // when the file was written: orders the copies without number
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
// The copy's name (parts as CopyNamePart makes them, `number` from 1), written to `out` with
// a closing NUL, with no allocation or library call, so that a signal handler can use it.
// False when it does not fit.
bool FormatCopyName(char* out, size_t size, int64_t unixSeconds, std::string_view kind,
                    std::string_view source, std::string_view dscId, int64_t number);
// Reads a copy's name back; false for any other name.
bool ParseCopyName(std::string_view name, KeptCopy& copy);

struct FolderListing;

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
  KeepResult Keep(const CopyKind& kind, std::string_view source, std::string_view dscId,
                  std::string_view content);
  // The copies, the last made first. A folder that does not exist holds none; one that cannot
  // be used or read leaves a problem.
  std::vector<KeptCopy> List(std::string* problem = nullptr) const;
  // What the user should hear of the folder besides a copy not kept (more copies than it
  // keeps, a listing that failed), each said once: lines without the program's name.
  std::vector<std::string> TakeNotices();

  // Readies a recovery copy of `content` for WriteRescueCopy, replacing one readied before;
  // returns the problem when the folder cannot be used: the handler then says it.
  std::string ArmRescueCopy(std::string_view source, std::string_view dscId,
                            std::string_view content);
  // Nothing is to be written by a crash handler any more.
  static void DisarmRescueCopy();

 private:
  // Makes the folder as needed and opens it; -1 and the problem when it cannot be used.
  int OpenFolder(std::string& problem, bool make = true) const;
  KeepResult Told(std::string problem);
  void Notice(const std::string& notice);
  // Gives the flushed temporary file its name: 0 (the name in `name`) or errno.
  int GiveName(int dirFd, const std::string& temporary, const std::string& word,
               std::string_view source, std::string_view dscId, std::string& name);
  // This program's list of the names it gave, made at the first; under the folder's lock.
  void Remember(int dirFd, const std::string& name);
  void Prune(int dirFd, FolderListing& listing);

  Clock& clock_;
  bool enabled_ = true;
  std::string path_;
  std::string shownPath_;  // the path as messages print it
  std::string noPathReason_;
  std::mutex namingMutex_;  // one copy named at a time in this program
  std::mutex mutex_;        // what follows
  std::set<std::string> told_;
  std::set<std::string> made_;  // names this program gave
  int madeListFd_ = -1;
  std::string madeListName_;
  int64_t lastNumber_ = 0;
  size_t overCap_ = 0;  // copies held beyond kMostCopies, as last counted
  bool overCapTold_ = false;
  std::vector<std::string> notices_;
};

// Writes the copy readied by ArmRescueCopy, once, and names it (or the failure) in one line
// on standard error. Async-signal-safe; does nothing when no copy is readied.
void WriteRescueCopy();

}  // namespace sw7240
