// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS file layer: drives A to Z, a current drive, a current directory per drive, and DOS
// paths turned into POSIX paths.
//
// How it works: every drive letter is a POSIX directory, its root. The drive map text
// ("A=/some/dir;D=/other/dir", as in SW7240_DRIVES) names them; drive C is "/" unless the map
// names C. Entries that are not a letter, "=" and an absolute directory are ignored and kept
// for a warning. At start the current drive is the one whose root holds the working directory
// (the longest root wins), with that directory as its current directory; every other drive
// starts at its root. A DOS path is an optional drive ("C:"), then names separated by "\" or
// "/"; a path that does not start with a separator begins at the drive's current directory.
// "." and ".." are taken by name, and ".." at a drive root stays there, so no path leaves its
// drive. Each name is looked up without regard to ASCII letter case; the exact spelling wins,
// and among several other spellings the first in byte order. A name that does not exist yet
// keeps its spelling (a new file is created as written). "nul" as the last name is the null
// device, in any existing directory. Current directories are kept in the spelling found on
// disk. Operating-system failures become the program's error numbers (ErrorNumber).
//
// Nothing here touches the program state or the screen; the error trap and LastError are the
// callers' business. Every call returns 0 or one of the program's error numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sw7240 {

// An open file descriptor, closed when the owner goes away.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release();
  // Closes now; returns the errno of a failed close, else 0.
  int Close();

 private:
  int fd_ = -1;
};

// One entry of a directory, as the file dialog lists it.
struct DosEntry {
  std::string name;  // as on disk
  bool isDirectory = false;
  uint64_t size = 0;
  // Local modification time.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// What a DOS path stands for.
struct ResolvedPath {
  char drive = 'C';
  std::string posix;    // the POSIX path ("/dev/null" for nul)
  bool exists = false;  // the last name was found (always for a root or nul)
  bool isNul = false;
};

// Whether a failure concerns a path or file, or a device; it decides the fallback number.
enum class ErrorKind { kFile, kDevice };

// What the last failing call of this thread found beyond its error number, for a message
// after the file's name ("cannot read the folder /boats: Input/output error", a symbolic link
// not followed); empty when the number says it all. Cleared as each call starts.
const std::string& FailureDetail();
// The user's name for a message, or "uid N".
std::string UserNameOf(unsigned uid);

// errno to the program's error number (ENOENT gives 53 for a file, 76 for a directory path).
int ErrorNumber(int errnoValue, ErrorKind kind = ErrorKind::kFile, bool directory = false);
// DOS wildcard match without regard to case: "*" and "?" stay inside the base name or the
// extension (the part after the last "."); "?" also matches nothing at a part's end;
// "*.*" matches every name, "*." the names without an extension.
bool MatchesPattern(std::string_view pattern, std::string_view name);

class DosFiles {
 public:
  DosFiles(std::string_view driveMap, std::string_view workingDirectory);

  // Drive map entries that were ignored, as written (for a warning at start).
  const std::vector<std::string>& IgnoredDriveEntries() const { return ignored_; }
  // The drive is in the map (C always is).
  bool DriveExists(char letter) const;
  // 0 when the drive's root is a directory that can be searched, else 71 or 70.
  int CheckDrive(char letter) const;
  char CurrentDrive() const { return current_; }
  // Makes an existing drive current; false (nothing changed) for any other letter.
  bool SelectDrive(char letter);
  // "\" or "\DIR\SUB" of a drive (0: the current drive), never with a trailing "\".
  std::string CurrentDirectory(char letter = 0) const;
  // "C:\DIR\SUB": the drive letter, ":" and CurrentDirectory.
  std::string DisplayDirectory(char letter = 0) const;
  // The POSIX path of a drive's current directory (0: the current drive).
  std::string PosixDirectory(char letter = 0) const;
  // Changes the current directory of the path's drive (the current drive stays): 0, or 76
  // when it is not a directory, 70 when it cannot be searched, 68 for an unknown drive.
  int ChangeDirectory(std::string_view dosPath);
  // Turns a DOS path into a POSIX one: 0, 64 (bad name), 68 (unknown drive), 71 (drive root
  // missing), 76 (a directory on the way missing), 70 (a directory on the way unreadable).
  int Resolve(std::string_view dosPath, ResolvedPath& out) const;
  // Every entry of the current directory of the current drive in the order the file system
  // gives them, without "." and with ".." except at a drive root, nor the temporary files of
  // saves (in progress, or left by one that was killed).
  int ReadDirectory(std::vector<DosEntry>& entries) const;
  // The same, examining only the entries `keep` takes: it is asked with the name and whether
  // the entry is a directory (known without looking at the entry itself, from the directory's
  // own record, on every common file system), and only an entry it takes is looked at for its
  // size and time. A listing of a few names out of a folder of thousands costs their reading.
  using EntryFilter = std::function<bool(std::string_view name, bool isDirectory)>;
  int ReadDirectory(std::vector<DosEntry>& entries, const EntryFilter& keep) const;
  // Opens a regular file (or nul) for reading, never blocking: 0, 53, 76, 75 (a directory,
  // FIFO, terminal or device), or the mapped error.
  int OpenForReading(std::string_view dosPath, FileDescriptor& fd) const;
  // OpenForReading, then ReadToEnd.
  int ReadWholeFile(std::string_view dosPath, std::string& text, size_t limit) const;
  // Opens a file or device as it is: for writing (created, a file truncated) or for reading
  // and writing. No replacement on the side: for devices and probes. The open never waits;
  // a device stays non-blocking. Symbolic links are followed as ReplaceFile follows them.
  int OpenDirect(std::string_view dosPath, bool readToo, FileDescriptor& fd) const;
  // What a replaced file held, when it had changed on disk since this layer last read or
  // wrote it (another program saved it meanwhile): its name without folders, and its content.
  using KeepReplaced = std::function<void(std::string_view name, std::string_view content)>;
  // Replaces a file's content as a whole, never leaving it half written: a new file beside
  // the target (temporary_files.h), made with the target's permission bits from the start,
  // is written, given the target's owner and group where the process may (root always),
  // its extended attributes and ACL, flushed and renamed over it. A symbolic link stays and
  // its target is replaced, where the kernel's rule for protected links would follow it (in a
  // sticky folder that others can write, only a link of the user or of the folder's owner;
  // else 70 and FailureDetail); a target that is not writable is refused with 70; nul and
  // devices are written directly. Other hard links of the target keep the old content. Temporary
  // files that killed saves left in that folder go first. On failure the old file stays as it was.
  // keepReplaced, if given, hears of a target that changed since it was last read or written
  // here, just before it is replaced.
  int ReplaceFile(std::string_view dosPath, std::string_view content,
                  const KeepReplaced& keepReplaced = {}) const;
  // What the user should hear besides a call's result (a folder whose leftovers could not
  // be listed), each said once.
  std::vector<std::string> TakeNotices() const;

 private:
  struct Drive {
    bool mapped = false;
    std::string root;              // POSIX, no trailing "/" except for "/" itself
    std::vector<std::string> cwd;  // names below the root, as on disk
  };
  const Drive* DriveFor(char letter) const;
  // Resolve, also giving the names below the drive root as found on disk.
  int Walk(std::string_view path, ResolvedPath& out, std::vector<std::string>& names) const;
  std::string PosixOf(const Drive& drive, const std::vector<std::string>& names) const;

  // What a regular file looked like when this layer last read or wrote it, by its path.
  struct Seen {
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const Seen&) const = default;
  };
  struct SeenFiles {
    std::mutex mutex;
    std::map<std::string, Seen> files;
    std::vector<std::string> told, notices;
  };
  static bool SeenOf(int fd, Seen& seen);
  void Remember(const std::string& posix, const Seen& seen) const;
  void Notice(const std::string& notice) const;
  void KeepIfChanged(const std::string& target, const std::string& base,
                     const KeepReplaced& keepReplaced) const;

  Drive drives_[26];
  char current_ = 'C';
  std::vector<std::string> ignored_;
  std::unique_ptr<SeenFiles> seen_ = std::make_unique<SeenFiles>();
};

// Appends what is left of an open file to text: 0 at its end, or the mapped error. Stops once
// text holds more than `limit` bytes, so a file too large to take shows by the size.
int ReadToEnd(const FileDescriptor& fd, std::string& text, size_t limit);

// The layer of this process: `driveSetting` is the value of SW7240_DRIVES (null when unset),
// and the working directory is the process's own.
DosFiles MakeProcessDosFiles(const char* driveSetting);

}  // namespace sw7240
