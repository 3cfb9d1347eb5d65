// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/state_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/text.h"
#include "platform/dos_files.h"
#include "platform/temporary_files.h"

namespace sw7240 {

namespace {

constexpr std::string_view kExtension = ".QLX";
constexpr size_t kLongestPart = 40;
constexpr std::string_view kKindNames[] = {"recovery", "from-radio", "to-radio", "replaced"};
constexpr std::string_view kFailedWrite = "to-radio-failed-at-";
// The folder's counter of copies, and its lock.
constexpr const char* kNumbersFile = ".copy-numbers";
// The base of the temporary name of a program's list of the names it gave.
constexpr std::string_view kMadeListBase = "made";
// How many names are tried when one is taken (by a file that is no copy of ours).
constexpr int kNameTries = 1000;
// How long a copy waits for another program to let go of the folder's lock; a program stopped
// while holding it (Ctrl+Z) must not stop every other: the copy is kept without pruning then.
constexpr int kLockTries = 250;
constexpr long kLockPauseNanoseconds = 20'000'000;

// --- names, without allocation (the crash handlers use them) -------------------------------

struct CharOut {
  char* out;
  size_t size;
  size_t used = 0;
  bool full = false;
  void Put(char c) {
    // One place is held back for the terminating null, so a size of 8 takes 7 characters; anything
    // more sets `full`, which stays set.
    if (used + 1 >= size) {
      full = true;
      return;
    }
    out[used++] = c;
    out[used] = '\0';
  }
  void Put(std::string_view s) {
    for (char c : s) Put(c);
  }
  // Digits are produced last first and then reversed; 7 with width 2 gives 07, while a value wider
  // than `width` is written whole.
  void Number(int64_t value, int width) {
    char digits[20];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && n < 20);
    for (int i = n; i < width; ++i) Put('0');
    while (n > 0) Put(digits[--n]);
  }
};

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian), and back.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  // Counts from 1 March of year 0, so that the leap day falls at the end of a year. Day 0 becomes
  // 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of the year. monthIndex is
  // then 10, which means January, and the year is 1600 + 369 + 1 = 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // For 1 January 1970 the year is first lowered to 1969, and this gives (153 * 10 + 2) / 5 + 0 =
  // 306, the same day of the year as in CivilFromDays.
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool ReadDigits(std::string_view s, int64_t& value) {
  if (s.empty() || s.size() > 18) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

int WriteAllTo(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Writes a new file of `content` under `temporary` in dirFd, flushed: 0 or errno; a failed
// one is removed. Async-signal-safe. The name holds this process's id and a number it never
// gave before, so a file found under it is the leftover of an earlier process that had the
// same id (ids come round again, in containers soon): it goes.
int WriteTemporary(int dirFd, const char* temporary, const char* content, size_t size) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(dirFd, temporary, kFlags, 0600);
  if (fd < 0 && errno == EEXIST && unlinkat(dirFd, temporary, 0) == 0) {
    fd = openat(dirFd, temporary, kFlags, 0600);
  }
  if (fd < 0) return errno;
  int failure = WriteAllTo(fd, content, size);
  if (failure == 0 && fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure != 0) unlinkat(dirFd, temporary, 0);
  return failure;
}

// Gives the temporary file in dirFd the name `name` where no file has that name yet: 0, EEXIST
// when one has, or another errno. Async-signal-safe.
int NameWithoutReplacing(int dirFd, const char* temporary, const char* name) {
  if (renameat2(dirFd, temporary, dirFd, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // No such rename on this file system: a hard link refuses an existing name as well.
  if (linkat(dirFd, temporary, dirFd, name, 0) != 0) return errno;
  unlinkat(dirFd, temporary, 0);
  return 0;
}

// The folder's lock, taken on the counter file, and the counter it holds: the next number.
class FolderLock {
 public:
  explicit FolderLock(int dirFd) {
    fd_ = openat(dirFd, kNumbersFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      const timespec pause{0, kLockPauseNanoseconds};
      nanosleep(&pause, nullptr);
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // lets go of the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return held_; }
  // The counter; 0 when there is none or it cannot be read.
  int64_t Next() const {
    char text[24] = {};
    if (fd_ < 0 || pread(fd_, text, sizeof text - 1, 0) <= 0) return 0;
    int64_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9' && value < INT64_MAX / 10; ++p) {
      value = value * 10 + (*p - '0');
    }
    return value;
  }
  // Not flushed: a counter lost in a crash comes back from the numbers in the names.
  void SetNext(int64_t next) const {
    if (!held_) return;
    const std::string text = std::to_string(next) + "\n";
    if (pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return;
    // Left longer, it still reads the same: the digits end at the line end.
    if (ftruncate(fd_, static_cast<off_t>(text.size())) != 0) return;
  }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Makes the folder and those above it that are missing, 0700: 0 or errno.
int MakeFolders(const std::string& path) {
  // Starts at 1 to skip the root slash: /a/b/c makes /a, then /a/b, and the last mkdir makes the
  // whole path. A folder already there is fine.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string above = path.substr(0, slash);
    if (mkdir(above.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A folder below `base`, which may be "/".
std::string Below(const char* base, std::string_view names) {
  std::string path = WithoutTrailingSlashes(base);
  if (path != "/") path.push_back('/');
  return path + std::string(names);
}

// By the number the folder gave, then for copies without one by when the file was written.
bool MadeFirst(const KeptCopy& a, const KeptCopy& b) {
  if (a.number != b.number) return a.number < b.number;
  if (a.madeNanoseconds != b.madeNanoseconds) return a.madeNanoseconds < b.madeNanoseconds;
  if (a.unixSeconds != b.unixSeconds) return a.unixSeconds < b.unixSeconds;
  return a.name < b.name;
}

bool IsMadeList(std::string_view name) {
  return name.starts_with("." + std::string(kMadeListBase) + ".") && IsTemporaryName(name);
}

const char* ErrorDescription(int e) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
  // A fixed text, unlike strerror's: safe in a signal handler.
  if (const char* text = strerrordesc_np(e)) return text;
#endif
  (void)e;
  return "error";
}

// --- the copy readied for a crash ----------------------------------------------------------

// What a crash handler needs, prepared beforehand: a handler can reach nothing else.
struct RescuePlan {
  static constexpr sig_atomic_t kCopy = 1;
  static constexpr sig_atomic_t kProblem = 2;  // the folder cannot be used: only say why
  volatile sig_atomic_t armed = 0;
  int dirFd = -1;
  char folder[PATH_MAX * 4 + 4] = {};  // as messages print it
  char temporary[384] = {};
  char source[kLongestPart + 1] = {};
  char dscId[kLongestPart + 1] = {};
  char content[4096] = {};
  size_t length = 0;
  int64_t number = 0;  // reserved for it
  char problemLine[PATH_MAX * 4 + 512] = {};
};
RescuePlan rescue;

void CopyInto(char* out, size_t size, std::string_view text) {
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void WriteToStandardError(std::initializer_list<std::string_view> pieces) {
  // Not on the stack: a handler may run on what is left of one.
  static char line[sizeof rescue.problemLine + sizeof rescue.folder];
  CharOut out{line, sizeof line};
  for (std::string_view piece : pieces) out.Put(piece);
  (void)WriteAllTo(STDERR_FILENO, line, out.used);
}

}  // namespace

// What one listing of the folder found.
struct FolderListing {
  std::vector<KeptCopy> copies;
  std::vector<std::string> madeLists;
  std::vector<std::string> leftovers;
  int error = 0;  // errno of a listing that failed; what it found until then is kept
  int64_t HighestNumber() const {
    int64_t highest = 0;
    for (const KeptCopy& copy : copies) highest = std::max(highest, copy.number);
    return highest;
  }
};

namespace {

FolderListing ListFolder(int dirFd) {
  FolderListing listing;
  DIR* dir = OpenListing(dirFd);
  if (dir == nullptr) {
    listing.error = errno;
    return listing;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      listing.error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (IsLeftover(name)) {  // the lists of programs that are gone among them
      listing.leftovers.emplace_back(name);
      continue;
    }
    if (IsMadeList(name)) {
      listing.madeLists.emplace_back(name);
      continue;
    }
    KeptCopy copy;
    if (!ParseCopyName(name, copy)) continue;
    struct stat st {};
    if (copy.number == 0 && fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      copy.madeNanoseconds =
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    listing.copies.push_back(std::move(copy));
  }
  closedir(dir);
  return listing;
}

// The number a new copy gets: past the counter, past every number in the folder's names and
// past the last this program gave, so that none is given twice even when the counter was lost
// or the folder's lock could not be taken.
int64_t NextNumber(const FolderLock& lock, const FolderListing& listing, int64_t lastGiven) {
  return std::max({lock.Next(), listing.HighestNumber() + 1, lastGiven + 1});
}

// The names in the lists of programs still running; the lists of those that ended go.
std::set<std::string> NamesOfRunningPrograms(int dirFd, const std::vector<std::string>& lists,
                                             const std::string& own) {
  std::set<std::string> names;
  for (const std::string& list : lists) {
    if (list == own) continue;
    const int fd = openat(dirFd, list.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(dirFd, list.c_str(), 0);  // nobody holds it: its program has ended
      close(fd);
      continue;
    }
    std::string text;
    char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      names.insert(text.substr(start, end - start));
    }
  }
  return names;
}

}  // namespace

std::string_view KeptKindName(KeptKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

CopyKind CopyKind::FailedWrite(int block, int blockCount) {
  CopyKind kind(KeptKind::kToRadio);
  kind.failedBlock = block;
  kind.blockCount = blockCount;
  return kind;
}

std::string CopyKind::Word() const {
  if (kind == KeptKind::kToRadio && failedBlock > 0) {
    return std::string(kFailedWrite) + std::to_string(failedBlock) + "-of-" +
           std::to_string(blockCount);
  }
  return std::string(KeptKindName(kind));
}

// Makes text fit between two underscores of a name: /dev/pts/3 becomes pts-3, other paths lose
// their folders, and my_file.bin becomes my-file.bin. An empty result turns into a dash because
// ParseCopyName refuses empty parts.
std::string CopyNamePart(std::string_view text) {
  if (text.starts_with("/dev/")) {
    text.remove_prefix(5);
  } else if (const size_t slash = text.find_last_of("/\\"); slash != std::string_view::npos) {
    text.remove_prefix(slash + 1);
  }
  std::string part;
  for (char c : text.substr(0, kLongestPart)) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '+' || c == '-';
    part.push_back(kept ? c : '-');
  }
  return part.empty() ? "-" : part;
}

bool FormatCopyName(char* out, size_t size, int64_t unixSeconds, std::string_view kind,
                    std::string_view source, std::string_view dscId, int64_t number) {
  if (size == 0) return false;
  out[0] = '\0';
  int64_t days = unixSeconds / 86400;
  int64_t seconds = unixSeconds % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  CharOut name{out, size};
  name.Number(year, 4);
  name.Number(month, 2);
  name.Number(day, 2);
  name.Put('T');
  name.Number(seconds / 3600, 2);
  name.Number(seconds / 60 % 60, 2);
  name.Number(seconds % 60, 2);
  name.Put("Z_");
  name.Put(kind);
  name.Put('_');
  name.Put(source);
  name.Put('_');
  name.Put(dscId);
  name.Put('_');
  name.Number(number, 1);
  name.Put(kExtension);
  return number > 0 && !name.full;
}

namespace {

// "to-radio-failed-at-N-of-M" with N from 1 to M.
bool IsFailedWriteWord(std::string_view word) {
  if (!word.starts_with(kFailedWrite)) return false;
  word.remove_prefix(kFailedWrite.size());
  const size_t of = word.find("-of-");
  int64_t block = 0, count = 0;
  return of != std::string_view::npos && ReadDigits(word.substr(0, of), block) &&
         ReadDigits(word.substr(of + 4), count) && block >= 1 && block <= count && word[0] != '0' &&
         word[of + 4] != '0';
}

}  // namespace

bool ParseCopyName(std::string_view name, KeptCopy& copy) {
  if (!name.ends_with(kExtension)) return false;
  std::string_view rest = name.substr(0, name.size() - kExtension.size());
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = rest.find('_', start);
    parts.push_back(rest.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() != 4 && parts.size() != 5) return false;
  const std::string_view when = parts[0];
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (when.size() != 16 || when[8] != 'T' || when[15] != 'Z' ||
      !ReadDigits(when.substr(0, 4), year) || !ReadDigits(when.substr(4, 2), month) ||
      !ReadDigits(when.substr(6, 2), day) || !ReadDigits(when.substr(9, 2), hour) ||
      !ReadDigits(when.substr(11, 2), minute) || !ReadDigits(when.substr(13, 2), second) ||
      month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  if ((std::find(std::begin(kKindNames), std::end(kKindNames), parts[1]) == std::end(kKindNames) &&
       !IsFailedWriteWord(parts[1])) ||
      parts[2].empty() || parts[3].empty()) {
    return false;
  }
  // Names from before copies were numbered have none, or "_2" and on for the copies after
  // the first of a second.
  int64_t number = 0;
  if (parts.size() == 5 &&
      (!ReadDigits(parts[4], number) || number < 1 || parts[4].front() == '0')) {
    return false;
  }
  copy.name = std::string(name);
  copy.unixSeconds = DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) * 86400 +
                     hour * 3600 + minute * 60 + second;
  copy.kind = std::string(parts[1]);
  copy.source = std::string(parts[2]);
  copy.dscId = std::string(parts[3]);
  copy.number = number;
  return true;
}

StateFolder::StateFolder(const EnvironmentLookup& getenv, Clock& clock) : clock_(clock) {
  const char* own = getenv("SW7240_STATE");
  const char* xdg = getenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  if (own != nullptr) {
    enabled_ = *own != '\0';
    path_ = WithoutTrailingSlashes(own);
  } else if (xdg != nullptr && xdg[0] == '/') {  // a relative one is not valid, and ignored
    path_ = Below(xdg, "sw7240");
  } else if (home != nullptr && home[0] != '\0') {
    path_ = Below(home, ".local/state/sw7240");
  } else {
    noPathReason_ = "there is no state folder: HOME is not set (SW7240_STATE can name one)";
  }
  shownPath_ = ShownName(path_);
}

StateFolder::~StateFolder() {
  DisarmRescueCopy();
  if (rescue.dirFd >= 0) {
    close(rescue.dirFd);
    rescue.dirFd = -1;
  }
  rescue.number = 0;
  if (madeListFd_ >= 0) {
    // Ended: its copies are ordinary ones from now on.
    const int dirFd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd >= 0) {
      unlinkat(dirFd, madeListName_.c_str(), 0);
      close(dirFd);
    }
    close(madeListFd_);
  }
}

int StateFolder::OpenFolder(std::string& problem, bool make) const {
  if (path_.empty()) {
    problem = noPathReason_;
    return -1;
  }
  struct stat st {};
  if (lstat(path_.c_str(), &st) != 0) {
    const int e = errno;
    if (e == ENOENT && !make) return -1;  // nothing kept yet
    if ((e != ENOENT && e != ENOTDIR) || !make) {
      problem = "cannot reach the state folder " + shownPath_ + ": " + std::strerror(e);
      return -1;
    }
    if (const int made = MakeFolders(path_)) {
      problem = "cannot make the state folder " + shownPath_ + ": " + std::strerror(made);
      return -1;
    }
    if (lstat(path_.c_str(), &st) != 0) {
      problem = "cannot reach the state folder " + shownPath_ + ": " + std::strerror(errno);
      return -1;
    }
  }
  if (S_ISLNK(st.st_mode)) {
    problem = "the state folder " + shownPath_ +
              " is a symbolic link; nothing is kept through one (SW7240_STATE can name the "
              "folder itself)";
    return -1;
  }
  if (!S_ISDIR(st.st_mode)) {
    problem = "the state folder " + shownPath_ + " is not a folder";
    return -1;
  }
  const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot open the state folder " + shownPath_ + ": " + std::strerror(errno);
    return -1;
  }
  // What was opened is what counts, whatever the name pointed at a moment before.
  if (fstat(fd, &st) != 0) {
    problem = "cannot reach the state folder " + shownPath_ + ": " + std::strerror(errno);
  } else if (st.st_uid != geteuid()) {
    problem = "the state folder " + shownPath_ + " belongs to " + UserNameOf(st.st_uid) +
              "; nothing is kept in another user's folder (SW7240_STATE can name one)";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    problem = "the state folder " + shownPath_ + " can be written by others (mode " + mode +
              "); nothing is kept where another user could change it (chmod go-w makes it "
              "usable)";
  }
  if (!problem.empty()) {
    close(fd);
    return -1;
  }
  return fd;
}

KeepResult StateFolder::Told(std::string problem) {
  KeepResult result;
  std::lock_guard<std::mutex> lock(mutex_);
  result.firstTelling = told_.insert(problem).second;
  result.problem = std::move(problem);
  return result;
}

void StateFolder::Notice(const std::string& notice) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (told_.insert(notice).second) notices_.push_back(notice);
}

std::vector<std::string> StateFolder::TakeNotices() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (overCap_ > 0 && !overCapTold_) {
    overCapTold_ = true;
    notices_.push_back("the state folder " + shownPath_ + " holds " +
                       std::to_string(kMostCopies + overCap_) + " copies, more than the " +
                       std::to_string(kMostCopies) +
                       " it keeps: no copy that a running program made is removed; the oldest "
                       "go once those programs have ended");
  }
  return std::exchange(notices_, {});
}

void StateFolder::Remember(int dirFd, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  made_.insert(name);
  if (madeListFd_ < 0) {
    madeListName_ = TemporaryName(kMadeListBase);
    madeListFd_ = openat(dirFd, madeListName_.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Held while this program runs: the others see by it that its copies are in use.
    if (madeListFd_ >= 0) (void)flock(madeListFd_, LOCK_SH | LOCK_NB);
  }
  if (madeListFd_ >= 0) {
    const std::string line = name + "\n";
    (void)WriteAllTo(madeListFd_, line.data(), line.size());
  }
}

int StateFolder::GiveName(int dirFd, const std::string& temporary, const std::string& word,
                          std::string_view source, std::string_view dscId, std::string& name) {
  // The threads of one program queue here, handed on at once; the folder's lock then only
  // waits for other programs.
  std::lock_guard<std::mutex> turn(namingMutex_);
  FolderLock lock(dirFd);
  FolderListing listing = ListFolder(dirFd);
  if (listing.error != 0) {
    Notice("cannot list the state folder " + shownPath_ + ": " + std::strerror(listing.error) +
           "; no old copy was removed from it");
  }
  int64_t number;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    number = NextNumber(lock, listing, lastNumber_);
  }
  const int64_t now = clock_.UnixSeconds();
  char text[256];
  int failure = EEXIST;
  for (int tries = 0; tries < kNameTries && failure == EEXIST; ++tries, ++number) {
    if (!FormatCopyName(text, sizeof text, now, word, CopyNamePart(source), CopyNamePart(dscId),
                        number)) {
      return ENAMETOOLONG;
    }
    // Listed before it has its name, so that no other program's pruning can miss it.
    Remember(dirFd, text);
    failure = NameWithoutReplacing(dirFd, temporary.c_str(), text);
  }
  if (failure != 0) return failure;
  name = text;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    lastNumber_ = std::max(lastNumber_, number - 1);
  }
  lock.SetNext(number);
  // The copy is safely on disk, its name too, before anything is removed.
  fsync(dirFd);
  KeptCopy copy;
  if (ParseCopyName(name, copy)) listing.copies.push_back(std::move(copy));
  if (lock.Held() && listing.error == 0) Prune(dirFd, listing);
  for (const std::string& leftover : listing.leftovers) unlinkat(dirFd, leftover.c_str(), 0);
  return 0;
}

KeepResult StateFolder::Keep(const CopyKind& kind, std::string_view source, std::string_view dscId,
                             std::string_view content) {
  if (!enabled_) return {};
  std::string problem;
  const int dirFd = OpenFolder(problem);
  if (dirFd < 0) return Told(problem);

  const std::string temporary = TemporaryName("keep");
  int failure = WriteTemporary(dirFd, temporary.c_str(), content.data(), content.size());
  std::string name;
  if (failure == 0) {
    failure = GiveName(dirFd, temporary, kind.Word(), source, dscId, name);
    if (failure != 0) unlinkat(dirFd, temporary.c_str(), 0);
  }
  close(dirFd);
  if (failure != 0) {
    return Told("cannot write in the state folder " + shownPath_ + ": " + std::strerror(failure));
  }
  KeepResult result;
  result.path = path_ + "/" + name;
  return result;
}

void StateFolder::Prune(int dirFd, FolderListing& listing) {
  std::vector<KeptCopy>& copies = listing.copies;
  std::set<std::string> kept = NamesOfRunningPrograms(dirFd, listing.madeLists, madeListName_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    kept.insert(made_.begin(), made_.end());
  }
  size_t left = copies.size();
  if (left > kMostCopies) {
    std::sort(copies.begin(), copies.end(), MadeFirst);
    for (const KeptCopy& copy : copies) {
      if (left <= kMostCopies) break;
      if (kept.count(copy.name) != 0) continue;
      if (unlinkat(dirFd, copy.name.c_str(), 0) == 0 || errno == ENOENT) --left;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  overCap_ = left > kMostCopies ? left - kMostCopies : 0;
}

std::vector<KeptCopy> StateFolder::List(std::string* problem) const {
  if (!enabled_ || path_.empty()) return {};
  std::string why;
  const int dirFd = OpenFolder(why, false);
  if (dirFd < 0) {
    if (problem != nullptr) *problem = why;
    return {};
  }
  FolderListing listing = ListFolder(dirFd);
  close(dirFd);
  if (listing.error != 0) {
    if (problem != nullptr) {
      *problem = "cannot read the state folder " + shownPath_ + ": " + std::strerror(listing.error);
    }
    return {};
  }
  std::vector<KeptCopy>& copies = listing.copies;
  std::sort(copies.begin(), copies.end(),
            [](const KeptCopy& a, const KeptCopy& b) { return MadeFirst(b, a); });
  for (KeptCopy& copy : copies) copy.path = path_ + "/" + copy.name;
  return std::move(copies);
}

std::string StateFolder::ArmRescueCopy(std::string_view source, std::string_view dscId,
                                       std::string_view content) {
  rescue.armed = 0;
  if (!enabled_) return {};
  if (rescue.dirFd < 0) {
    std::string problem;
    const int dirFd = OpenFolder(problem);
    if (dirFd < 0) {
      // What the ordinary end would say, said by the handler instead.
      CopyInto(rescue.problemLine, sizeof rescue.problemLine,
               "sw7240: the unsaved changes could not be kept: " + ControlsEscaped(problem) + "\n");
      rescue.armed = RescuePlan::kProblem;
      return problem;
    }
    rescue.dirFd = dirFd;
    CopyInto(rescue.folder, sizeof rescue.folder, shownPath_);
    CopyInto(rescue.temporary, sizeof rescue.temporary, TemporaryName("keep"));
  }
  if (content.size() > sizeof rescue.content) return "the copy is too large";
  if (rescue.number == 0) {
    // Its number is taken now: a handler cannot wait for the folder's lock.
    FolderLock lock(rescue.dirFd);
    const FolderListing listing = ListFolder(rescue.dirFd);
    std::lock_guard<std::mutex> guard(mutex_);
    rescue.number = NextNumber(lock, listing, lastNumber_);
    lastNumber_ = rescue.number;
    lock.SetNext(rescue.number + 1);
  }
  CopyInto(rescue.source, sizeof rescue.source, CopyNamePart(source));
  CopyInto(rescue.dscId, sizeof rescue.dscId, CopyNamePart(dscId));
  std::memcpy(rescue.content, content.data(), content.size());
  rescue.length = content.size();
  rescue.armed = RescuePlan::kCopy;
  return {};
}

void StateFolder::DisarmRescueCopy() { rescue.armed = 0; }

void WriteRescueCopy() {
  const sig_atomic_t armed = rescue.armed;
  if (!armed) return;
  rescue.armed = 0;
  const int savedErrno = errno;
  if (armed == RescuePlan::kProblem) {
    WriteToStandardError({rescue.problemLine});
    errno = savedErrno;
    return;
  }
  // A file size limit must not end the handler half-way: the write fails instead.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous);
  char name[256];
  int failure = WriteTemporary(rescue.dirFd, rescue.temporary, rescue.content, rescue.length);
  if (failure == 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    failure = EEXIST;
    for (int64_t n = rescue.number; failure == EEXIST && n < rescue.number + kNameTries; ++n) {
      failure = FormatCopyName(name, sizeof name, now.tv_sec, KeptKindName(KeptKind::kRecovery),
                               rescue.source, rescue.dscId, n)
                    ? NameWithoutReplacing(rescue.dirFd, rescue.temporary, name)
                    : ENAMETOOLONG;
    }
    if (failure != 0) unlinkat(rescue.dirFd, rescue.temporary, 0);
  }
  sigaction(SIGXFSZ, &previous, nullptr);
  if (failure == 0) {
    fsync(rescue.dirFd);
    WriteToStandardError(
        {"sw7240: the unsaved changes are kept in ", rescue.folder, "/", name, "\n"});
  } else {
    WriteToStandardError(
        {"sw7240: the unsaved changes could not be kept: cannot write in the "
         "state folder ",
         rescue.folder, ": ", ErrorDescription(failure), "\n"});
  }
  errno = savedErrno;
}

}  // namespace sw7240
