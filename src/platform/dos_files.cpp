// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "base/text.h"
#include "platform/temporary_files.h"

namespace sw7240 {

namespace {

// What this thread's last failing call found beyond its error number (FailureDetail).
thread_local std::string failureDetail;

// A folder that could not be read to its end: its error number, and the detail that names it.
int ListingFailed(const std::string& dir, int e) {
  failureDetail = "cannot read the folder " + ShownName(dir) + ": " + std::strerror(e);
  return ErrorNumber(e, ErrorKind::kFile, true);
}

// Folds ASCII letters only, whatever the locale; other bytes have to match exactly when names are
// compared.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Far beyond any clone data file: a replaced file larger than this is not kept.
constexpr size_t kLargestKept = 1 << 20;

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out += name;
  return out;
}

// Splits a POSIX path into names, dropping empty ones, "." and ".." (lexically).
std::vector<std::string> PosixNames(std::string_view path) {
  // A ".." takes off the name before it and does nothing at the root: "/a/./b/../c" gives a and c.
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    start = end + 1;
  }
  return names;
}

std::string PosixJoin(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += "/" + n;
  return out.empty() ? "/" : out;
}

// A drive root as given, made absolute and canonical where it exists.
std::string CanonicalRoot(std::string_view path) {
  // The lexical form supplies the leading slash and stays in use when realpath, which also
  // resolves symbolic links, returns null.
  const std::string lexical = PosixJoin(PosixNames(path));
  std::unique_ptr<char, decltype(&std::free)> real(realpath(lexical.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : lexical;
}

struct CloseDir {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Finds `name` in `dir`: the exact spelling first, else the first other spelling in byte
// order. `found` stays empty when there is none.
int FindName(const std::string& dir, const std::string& name, std::string& found) {
  found.clear();
  struct stat st {};
  if (lstat(Join(dir, name).c_str(), &st) == 0) {
    found = name;
    return 0;
  }
  if (errno != ENOENT) return ErrorNumber(errno, ErrorKind::kFile, true);
  DirHandle d(opendir(dir.c_str()));
  if (!d) return ErrorNumber(errno, ErrorKind::kFile, true);
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d.get());
    if (e == nullptr) break;
    const std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (EqualNoCase(entry, name) && (found.empty() || entry < found)) found = entry;
  }
  if (const int e = errno) {
    // Not a name that is missing: the folder could not be read to its end.
    found.clear();
    return ListingFailed(dir, e);
  }
  return 0;
}

// DOS part match: "*" any run, "?" one character or nothing once the name part has ended.
bool MatchPart(std::string_view pattern, std::string_view name) {
  // can[j]: the pattern so far matches the first j characters of the name.
  std::vector<char> can(name.size() + 1, 0), next(name.size() + 1, 0);
  // Before the first pattern character only the empty start of the name is matched.
  can[0] = 1;
  for (char p : pattern) {
    std::fill(next.begin(), next.end(), 0);
    for (size_t j = 0; j <= name.size(); ++j) {
      if (p == '*') {
        // A star matches nothing (can[j]) or takes one more character (next[j - 1], set earlier in
        // this same pass), so j has to rise.
        if (can[j] || (j > 0 && next[j - 1])) next[j] = 1;
      } else if (p == '?') {
        if (j > 0 && can[j - 1]) next[j] = 1;
        if (j == name.size() && can[j]) next[j] = 1;
      } else if (j > 0 && can[j - 1] && Lower(p) == Lower(name[j - 1])) {
        next[j] = 1;
      }
    }
    can.swap(next);
  }
  return can[name.size()] != 0;
}

void SplitExtension(std::string_view name, std::string_view& base, std::string_view& ext) {
  // The last dot counts: "a.b.c" gives "a.b" and "c". A name without a dot has an empty extension,
  // like one that ends in a dot.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    base = name;
    ext = {};
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

int OpenErrno(int e, bool isDevice, bool creating) {
  // When creating, ENOENT means a missing directory, since the file itself would have been made:
  // 76 instead of 53.
  return ErrorNumber(e, isDevice ? ErrorKind::kDevice : ErrorKind::kFile, creating && e == ENOENT);
}

// Writes everything, retrying short writes and interruptions; returns errno or 0.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without progress the loop would never end, so a write of 0 bytes counts as an I/O error.
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// The kernel's rule for protected symbolic links (fs.protected_symlinks): in a sticky folder
// that everyone may write, only a link of the user's own or of the folder's owner is followed,
// so that nobody can plant one there that sends another user's output elsewhere. False, and
// the detail for the message, for a link that may not be followed.
bool MayFollow(const std::string& link, const struct stat& linkStat) {
  const std::string folder = link.substr(0, std::max<size_t>(link.rfind('/'), 1));
  struct stat dir {};
  if (stat(folder.c_str(), &dir) != 0) return true;  // the use of the path will tell
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  if (!shared || linkStat.st_uid == geteuid() || linkStat.st_uid == dir.st_uid) return true;
  failureDetail = "the symbolic link " + ShownName(link) + " belongs to " +
                  UserNameOf(linkStat.st_uid) + ", in " + ShownName(folder) +
                  ", a sticky folder that others can write: it is not followed, and nothing "
                  "was written";
  return false;
}

// Follows a chain of symbolic links to the path they end at (which need not exist); EACCES
// for a link that MayFollow refuses.
int FollowLinks(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    if (!MayFollow(path, st)) return EACCES;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= target.size()) return ENAMETOOLONG;
    target.resize(static_cast<size_t>(n));
    if (target.empty() || target.front() != '/') {
      target = path.substr(0, path.rfind('/') + 1) + target;
    }
    path = target;
  }
  return ELOOP;
}

// Gives the file open as `to` the extended attributes of the file at `from`, the ACL
// (system.posix_acl_access) among them; what the process may not set is left out.
void CopyExtendedAttributes(const std::string& from, int to) {
  // This call only asks for the size. If the list has outgrown it by the second call, that one
  // fails and no attributes are copied.
  const ssize_t listed = listxattr(from.c_str(), nullptr, 0);
  if (listed <= 0) return;
  std::string names(static_cast<size_t>(listed), '\0');
  const ssize_t got = listxattr(from.c_str(), names.data(), names.size());
  if (got <= 0) return;
  names.resize(static_cast<size_t>(got));
  // The names lie one after another, each closed by a NUL; stepping past the last NUL ends the
  // loop.
  for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    const ssize_t size = getxattr(from.c_str(), name, nullptr, 0);
    if (size < 0) continue;
    std::string value(static_cast<size_t>(size), '\0');
    const ssize_t read = getxattr(from.c_str(), name, value.data(), value.size());
    if (read < 0) continue;
    (void)fsetxattr(to, name, value.data(), static_cast<size_t>(read), 0);
  }
}

// Gives the new file the old one's owner and group: as root always; otherwise what the
// system allows (the group, when the process is one of its members). False when the new file
// keeps the process's own owner and group; the save goes on either way.
bool CopyOwner(const struct stat& old, int to) {
  return fchown(to, old.st_uid, old.st_gid) == 0 ||
         fchown(to, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// Writes a whole file directly (nul, devices): 0 or errno.
int WriteDirect(const std::string& path, std::string_view content) {
  // O_NONBLOCK keeps the open itself from waiting, as it would on a FIFO without a reader. It is
  // cleared afterwards so that the writes may wait.
  FileDescriptor fd(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.IsOpen()) return errno;
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  if (int e = WriteAll(fd.Get(), content)) return e;
  // An error from an earlier write may only show up at close, so its result counts too.
  return fd.Close();
}

}  // namespace

// Closes the descriptor held so far, then takes over the other's and leaves that one empty.
// Without the self test, moving an object into itself would close its descriptor.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

// Gives up ownership without closing; whoever takes the number has to close it.
int FileDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  // No retry on EINTR: on Linux the descriptor is gone either way.
  const int result = close(fd_);
  // A second Close then returns 0 and cannot hit a number that the system has meanwhile given to
  // another file.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

std::string UserNameOf(unsigned uid) {
  char buffer[4096];
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return ShownName(found->pw_name);
  }
  return "uid " + std::to_string(uid);
}

const std::string& FailureDetail() { return failureDetail; }

// Several errno values share one number, as EACCES, EPERM and EROFS share 70. The directory flag
// only separates a missing path (76) from a missing file (53); kind only decides values not listed
// here, 57 for a device and 75 for a file.
int ErrorNumber(int errnoValue, ErrorKind kind, bool directory) {
  switch (errnoValue) {
    case 0:
      return 0;
    case ENOENT:
      return directory ? 76 : 53;
    case ENOTDIR:
      return 76;
    case EACCES:
    case EPERM:
    case EROFS:
      return 70;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENAMETOOLONG:
      return 64;
    case EEXIST:
      return 58;
    case EIO:
      return 57;
    case ENXIO:
    case ENODEV:
      return 68;
    default:
      return kind == ErrorKind::kDevice ? 57 : 75;
  }
}

// Base and extension are matched separately, so "*" matches only names with an empty extension,
// while "*.*" also matches names without a dot.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  std::string_view patternBase, patternExt, nameBase, nameExt;
  SplitExtension(pattern, patternBase, patternExt);
  SplitExtension(name, nameBase, nameExt);
  return MatchPart(patternBase, nameBase) && MatchPart(patternExt, nameExt);
}

// C: starts as the root of the file system. Entries LETTER=/directory, separated by semicolons,
// add drives or replace it, and the last entry for a letter wins. Entries without a single letter
// or an absolute directory are collected in ignored_ and the others still count: "D=/srv/radio;
// E=tmp" maps D and ignores "E=tmp".
DosFiles::DosFiles(std::string_view driveMap, std::string_view workingDirectory) {
  drives_['C' - 'A'].mapped = true;
  drives_['C' - 'A'].root = "/";
  size_t start = 0;
  while (start <= driveMap.size()) {
    size_t end = driveMap.find(';', start);
    if (end == std::string_view::npos) end = driveMap.size();
    const std::string_view entry = Trim(driveMap.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    const size_t eq = entry.find('=');
    const std::string_view letter =
        eq == std::string_view::npos ? entry : Trim(entry.substr(0, eq));
    const std::string_view dir = eq == std::string_view::npos ? "" : Trim(entry.substr(eq + 1));
    if (letter.size() != 1 || !IsLetter(letter[0]) || dir.empty() || dir.front() != '/' ||
        dir.find('\0') != std::string_view::npos) {
      ignored_.emplace_back(entry);
      continue;
    }
    Drive& drive = drives_[Upper(letter[0]) - 'A'];
    drive.mapped = true;
    drive.root = CanonicalRoot(dir);
  }

  std::string work(workingDirectory);
  // Made canonical like the mapped roots, because the two are compared as text below.
  if (!work.empty() && work.front() == '/') work = CanonicalRoot(work);
  size_t bestLength = 0;
  bool found = false;
  for (int i = 0; i < 26; ++i) {
    Drive& drive = drives_[i];
    if (!drive.mapped) continue;
    const std::string& root = drive.root;
    // The added slash keeps a root of /srv/a from claiming /srv/ab.
    const bool holds = root == "/" ? !work.empty() && work.front() == '/'
                                   : work == root || work.starts_with(root + "/");
    // The longest root wins, and the earlier letter among equals: with C on / and D on /srv, a
    // start in /srv/x selects D: with current directory \x there.
    if (holds && (!found || root.size() > bestLength)) {
      found = true;
      bestLength = root.size();
      current_ = static_cast<char>('A' + i);
    }
  }
  if (found) {
    Drive& drive = drives_[current_ - 'A'];
    drive.cwd =
        PosixNames(std::string_view(work).substr(drive.root == "/" ? 0 : drive.root.size()));
  }
}

// Letter 0 means the current drive; null means no letter or an unmapped one. The pointer leads
// into drives_ and must not outlive this object.
const DosFiles::Drive* DosFiles::DriveFor(char letter) const {
  if (letter == 0) letter = current_;
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z') return nullptr;
  const Drive& drive = drives_[letter - 'A'];
  return drive.mapped ? &drive : nullptr;
}

std::string DosFiles::PosixOf(const Drive& drive, const std::vector<std::string>& names) const {
  std::string out = drive.root;
  for (const std::string& n : names) out = Join(out, n);
  return out;
}

bool DosFiles::DriveExists(char letter) const { return DriveFor(letter) != nullptr; }

int DosFiles::CheckDrive(char letter) const {
  const Drive* drive = DriveFor(letter);
  // Checked anew at each call, since a mapped directory may be missing now and back later.
  if (!drive || !IsDirectory(drive->root)) return 71;
  return access(drive->root.c_str(), X_OK) == 0 ? 0 : 70;
}

bool DosFiles::SelectDrive(char letter) {
  // 0 is refused here, although DriveFor would take it as the current drive.
  if (letter == 0 || !DriveFor(letter)) return false;
  current_ = Upper(letter);
  return true;
}

std::string DosFiles::CurrentDirectory(char letter) const {
  const Drive* drive = DriveFor(letter);
  // An unmapped drive reads as the root too, so this result does not tell whether the drive
  // exists.
  if (!drive || drive->cwd.empty()) return "\\";
  std::string out;
  for (const std::string& n : drive->cwd) out += "\\" + n;
  return out;
}

std::string DosFiles::DisplayDirectory(char letter) const {
  const char shown = letter == 0 ? current_ : Upper(letter);
  return std::string(1, shown) + ":" + CurrentDirectory(shown);
}

std::string DosFiles::PosixDirectory(char letter) const {
  const Drive* drive = DriveFor(letter);
  return drive ? PosixOf(*drive, drive->cwd) : std::string();
}

int DosFiles::Walk(std::string_view path, ResolvedPath& out,
                   std::vector<std::string>& names) const {
  out = ResolvedPath{};
  names.clear();
  failureDetail.clear();
  if (path.empty() || path.find('\0') != std::string_view::npos) return 64;
  char letter = current_;
  if (path.size() >= 2 && path[1] == ':') {
    if (!IsLetter(path[0])) return 64;
    letter = Upper(path[0]);
    path.remove_prefix(2);
  }
  const Drive* drive = DriveFor(letter);
  if (!drive) return 68;
  out.drive = letter;

  std::vector<std::string> wanted;
  if (path.empty() || !IsSeparator(path.front())) wanted = drive->cwd;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!wanted.empty()) wanted.pop_back();
      continue;
    }
    if (name.find_first_of("*?") != std::string_view::npos || name.size() > NAME_MAX) return 64;
    wanted.emplace_back(name);
  }

  if (!IsDirectory(drive->root)) return 71;
  std::string dir = drive->root;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const bool last = i + 1 == wanted.size();
    if (last && EqualNoCase(wanted[i], "nul")) {
      out.posix = "/dev/null";
      out.exists = true;
      out.isNul = true;
      return 0;
    }
    std::string found;
    if (int e = FindName(dir, wanted[i], found)) return e;
    if (last) {
      out.exists = !found.empty();
      dir = Join(dir, found.empty() ? wanted[i] : found);
      names.push_back(found.empty() ? wanted[i] : found);
      break;
    }
    if (found.empty()) return 76;
    dir = Join(dir, found);
    names.push_back(found);
    if (!IsDirectory(dir)) return 76;
  }
  if (wanted.empty()) out.exists = true;
  if (dir.size() >= PATH_MAX) return 64;
  out.posix = dir;
  return 0;
}

int DosFiles::Resolve(std::string_view dosPath, ResolvedPath& out) const {
  std::vector<std::string> names;
  return Walk(dosPath, out, names);
}

int DosFiles::ChangeDirectory(std::string_view dosPath) {
  ResolvedPath resolved;
  std::vector<std::string> names;
  if (int e = Walk(dosPath, resolved, names)) return e;
  // Walk accepts a missing last name and nul, so both have to be refused here.
  if (!resolved.exists || resolved.isNul || !IsDirectory(resolved.posix)) return 76;
  if (access(resolved.posix.c_str(), X_OK) != 0) return ErrorNumber(errno, ErrorKind::kFile, true);
  // Changes the drive named in the path; the current drive stays selected, as with CD in DOS.
  drives_[resolved.drive - 'A'].cwd = std::move(names);
  return 0;
}

int DosFiles::ReadDirectory(std::vector<DosEntry>& entries) const {
  return ReadDirectory(entries, [](std::string_view, bool) { return true; });
}

int DosFiles::ReadDirectory(std::vector<DosEntry>& entries, const EntryFilter& keep) const {
  entries.clear();
  const Drive* drive = DriveFor(0);
  if (!drive) return 68;
  const std::string dir = PosixOf(*drive, drive->cwd);
  DirHandle d(opendir(dir.c_str()));
  if (!d) return ErrorNumber(errno, ErrorKind::kFile, true);
  const int dirFd = dirfd(d.get());
  // The entry's size and time, following a link; a link that leads nowhere as itself. False
  // when the entry is gone since readdir named it.
  const auto examine = [dirFd](const char* name, struct stat& st) {
    return fstatat(dirFd, name, &st, 0) == 0 || fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  };
  for (;;) {
    // Cleared before each read: what a skipped entry's stat left is no failure of the listing.
    errno = 0;
    const dirent* e = readdir(d.get());
    if (e == nullptr) break;
    const std::string_view name = e->d_name;
    if (name == "." || (name == ".." && drive->cwd.empty()) || IsTemporaryName(name)) continue;
    // A link is listed as what it leads to, and a file system that does not say the kind
    // in its records is asked for it.
    const bool knownKind = e->d_type != DT_UNKNOWN && e->d_type != DT_LNK;
    struct stat st {};
    if (!knownKind && !examine(e->d_name, st)) continue;
    const bool isDirectory = knownKind ? e->d_type == DT_DIR : S_ISDIR(st.st_mode);
    if (!keep(name, isDirectory)) continue;
    if (knownKind && !examine(e->d_name, st)) continue;
    DosEntry entry;
    entry.name = name;
    entry.isDirectory = isDirectory;
    entry.size = static_cast<uint64_t>(st.st_size);
    std::tm local{};
    const time_t mtime = st.st_mtime;
    if (localtime_r(&mtime, &local)) {
      entry.year = local.tm_year + 1900;
      entry.month = local.tm_mon + 1;
      entry.day = local.tm_mday;
      entry.hour = local.tm_hour;
      entry.minute = local.tm_min;
      entry.second = local.tm_sec;
    }
    entries.push_back(std::move(entry));
  }
  if (const int e = errno) return ListingFailed(dir, e);
  return 0;
}

int DosFiles::OpenForReading(std::string_view dosPath, FileDescriptor& fd) const {
  // Closed before anything can fail: after an error the caller holds no descriptor, not the former
  // one.
  fd.Close();
  ResolvedPath resolved;
  if (int e = Resolve(dosPath, resolved)) return e;
  if (!resolved.exists) return 53;
  struct stat st {};
  if (!resolved.isNul) {
    // Devices, FIFOs and directories are never opened: an open alone may block or act.
    if (stat(resolved.posix.c_str(), &st) != 0) return ErrorNumber(errno);
    if (!S_ISREG(st.st_mode)) return 75;
  }
  // O_NONBLOCK covers the moment since stat, in which a FIFO may have taken the file's place and
  // would block the open.
  FileDescriptor opened(open(resolved.posix.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!opened.IsOpen()) return ErrorNumber(errno);
  if (fstat(opened.Get(), &st) != 0) return ErrorNumber(errno);
  if (!resolved.isNul && !S_ISREG(st.st_mode)) return 75;  // replaced in between
  if (!resolved.isNul) {
    // Recorded under the path with its final links followed, as ReplaceFile looks it up. The state
    // is taken before the content is read, so a change during the reading counts as a later one.
    std::string target = resolved.posix;
    Seen seen;
    if (FollowLinks(target) == 0 && SeenOf(opened.Get(), seen)) Remember(target, seen);
  }
  fd = std::move(opened);
  return 0;
}

// Device and inode show that another file has taken the name, size and modification time that the
// content has changed. False for anything but a regular file.
bool DosFiles::SeenOf(int fd, Seen& seen) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  seen = Seen{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
              static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
              static_cast<int64_t>(st.st_mtim.tv_nsec)};
  return true;
}

void DosFiles::Notice(const std::string& notice) const {
  std::lock_guard<std::mutex> lock(seen_->mutex);
  if (std::find(seen_->told.begin(), seen_->told.end(), notice) != seen_->told.end()) return;
  seen_->told.push_back(notice);
  seen_->notices.push_back(notice);
}

std::vector<std::string> DosFiles::TakeNotices() const {
  std::lock_guard<std::mutex> lock(seen_->mutex);
  return std::exchange(seen_->notices, {});
}

// Changes the map behind seen_ and not this object, hence const; the mutex lets threads share the
// map.
void DosFiles::Remember(const std::string& posix, const Seen& seen) const {
  std::lock_guard<std::mutex> lock(seen_->mutex);
  seen_->files[posix] = seen;
}

int DosFiles::ReadWholeFile(std::string_view dosPath, std::string& text, size_t limit) const {
  FileDescriptor fd;
  if (int e = OpenForReading(dosPath, fd)) return e;
  return ReadToEnd(fd, text, limit);
}

// Appends to text without clearing it and stops one byte past the limit, which is no error here:
// the caller sees from the size that there was more. With limit 10 and an empty text, a file of 50
// bytes leaves 11.
int ReadToEnd(const FileDescriptor& fd, std::string& text, size_t limit) {
  char buffer[65536];
  while (text.size() <= limit) {
    const size_t want = std::min(sizeof buffer, limit + 1 - text.size());
    const ssize_t n = read(fd.Get(), buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorNumber(errno);
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return 0;
}

int DosFiles::OpenDirect(std::string_view dosPath, bool readToo, FileDescriptor& fd) const {
  fd.Close();
  ResolvedPath resolved;
  if (int e = Resolve(dosPath, resolved)) return e;
  std::string target = resolved.posix;
  if (!resolved.isNul) {
    if (int e = FollowLinks(target)) return ErrorNumber(e);
  }
  struct stat st {};
  const bool isDevice = resolved.isNul || (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode));
  int flags = O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_CREAT;
  flags |= readToo ? O_RDWR : (O_WRONLY | (isDevice ? 0 : O_TRUNC));
  FileDescriptor opened(open(target.c_str(), flags, 0666));
  if (!opened.IsOpen()) return OpenErrno(errno, isDevice, true);
  if (!isDevice) {
    const int current = fcntl(opened.Get(), F_GETFL);
    if (current >= 0) fcntl(opened.Get(), F_SETFL, current & ~O_NONBLOCK);
  }
  fd = std::move(opened);
  return 0;
}

int DosFiles::ReplaceFile(std::string_view dosPath, std::string_view content,
                          const KeepReplaced& keepReplaced) const {
  ResolvedPath resolved;
  if (int e = Resolve(dosPath, resolved)) return e;
  if (resolved.isNul) return ErrorNumber(WriteDirect(resolved.posix, content), ErrorKind::kDevice);

  std::string target = resolved.posix;
  if (int e = FollowLinks(target)) return ErrorNumber(e);
  struct stat old {};
  bool existed = false;
  if (stat(target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return 75;
    if (!S_ISREG(old.st_mode)) {
      return ErrorNumber(WriteDirect(target, content), ErrorKind::kDevice);
    }
    // rename() would replace a file we may not write; refuse as the file itself would.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return ErrorNumber(errno);
    existed = true;
  } else if (errno != ENOENT) {
    return ErrorNumber(errno);
  }

  const size_t slash = target.rfind('/');
  const std::string dir = target.substr(0, slash + 1);
  const std::string base = target.substr(slash + 1);
  FileDescriptor dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.IsOpen()) {
    if (const int e = RemoveLeftovers(dirFd.Get())) {
      Notice("cannot list the folder " + ShownName(dir) + ": " + std::strerror(e) +
             "; temporary files that interrupted saves left there were not removed");
    }
  }

  // Made with the target's permission bits (the umask can only take bits away; fchmod below
  // gives the rest), so that the content is never readable by more than the target's.
  const mode_t mode = existed ? (old.st_mode & 07777) : 0666;
  std::string temporary;
  FileDescriptor fd;
  for (int attempt = 0; attempt < 100 && !fd.IsOpen(); ++attempt) {
    temporary = dir + TemporaryName(base);
    fd = FileDescriptor(open(temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW,
                             mode & 0777));
    if (!fd.IsOpen() && errno != EEXIST) return OpenErrno(errno, false, true);
  }
  if (!fd.IsOpen()) return 75;

  int failure = WriteAll(fd.Get(), content);
  if (!failure && existed) {
    CopyOwner(old, fd.Get());
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    if (fchmod(fd.Get(), mode) != 0) failure = errno;
    // After the mode: an ACL sets the group bits to its mask.
    if (!failure) CopyExtendedAttributes(target, fd.Get());
  }
  if (!failure && fsync(fd.Get()) != 0) failure = errno;
  Seen written;
  const bool known = !failure && SeenOf(fd.Get(), written);  // as it will be after the rename
  const int closeFailure = fd.Close();
  if (!failure) failure = closeFailure;
  if (!failure && keepReplaced) KeepIfChanged(target, base, keepReplaced);
  if (!failure && rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
  if (failure) {
    unlink(temporary.c_str());
    return ErrorNumber(failure);
  }
  if (known) Remember(target, written);
  // Make the rename itself durable; the new content is already in place either way.
  if (dirFd.IsOpen()) fsync(dirFd.Get());
  return 0;
}

// Calls back only when the file was read or written here and differs from its record. A file that
// cannot be opened or read, or is too large, is passed over silently and the save goes on.
void DosFiles::KeepIfChanged(const std::string& target, const std::string& base,
                             const KeepReplaced& keepReplaced) const {
  FileDescriptor fd(
      open(target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  Seen now;
  if (!fd.IsOpen() || !SeenOf(fd.Get(), now)) return;
  {
    // Held for the lookup only; reading the file and the callback run without the lock.
    std::lock_guard<std::mutex> lock(seen_->mutex);
    const auto it = seen_->files.find(target);
    // Never read or written here, or as it was then: nothing of anyone else's to keep.
    if (it == seen_->files.end() || it->second == now) return;
  }
  std::string old;
  // The one byte past the limit reveals a larger file, which is skipped instead of kept cut off.
  if (ReadToEnd(fd, old, kLargestKept) != 0 || old.size() > kLargestKept) return;
  keepReplaced(base, old);
}

DosFiles MakeProcessDosFiles(const char* driveSetting) {
  // With a null buffer getcwd allocates the result, hence free. If it fails, the empty text lies
  // under no drive root and the constructor leaves the current directories at their roots.
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  return DosFiles(driveSetting ? driveSetting : "", cwd ? cwd.get() : "");
}

}  // namespace sw7240
