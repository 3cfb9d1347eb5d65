// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/state_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/temporary_files.h"

namespace sw7240 {

namespace {

constexpr std::string_view kExtension = ".QLX";
constexpr size_t kLongestPart = 40;
constexpr int kMostSequence = 9999;
constexpr std::string_view kKindNames[] = {"recovery", "from-radio", "to-radio", "replaced"};

// --- names, without allocation (the crash handlers use them) -------------------------------

struct CharOut {
  char* out;
  size_t size;
  size_t used = 0;
  bool full = false;
  void Put(char c) {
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

// Gives the temporary file in dirFd its copy's name where no file has that name yet, trying
// the next sequence numbers. Async-signal-safe. Returns 0 (the name in `name`) or errno.
int NameWithoutReplacing(int dirFd, const char* temporary, int64_t unixSeconds,
                         std::string_view kind, std::string_view source, std::string_view dscId,
                         char* name, size_t nameSize) {
  for (int sequence = 1; sequence <= kMostSequence; ++sequence) {
    if (!FormatCopyName(name, nameSize, unixSeconds, kind, source, dscId, sequence)) {
      return ENAMETOOLONG;
    }
    if (renameat2(dirFd, temporary, dirFd, name, RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No such rename on this file system: a hard link refuses an existing name as well.
    if (linkat(dirFd, temporary, dirFd, name, 0) == 0) {
      unlinkat(dirFd, temporary, 0);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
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
// one is removed.
int WriteTemporary(int dirFd, const char* temporary, const char* content, size_t size) {
  const int fd =
      openat(dirFd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int failure = WriteAllTo(fd, content, size);
  if (failure == 0 && fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure != 0) unlinkat(dirFd, temporary, 0);
  return failure;
}

// Makes the folder and those above it that are missing, 0700: 0 or errno.
int MakeFolders(const std::string& path) {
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

// By the time in the name, then, within its second, by the time the copy was made.
bool OlderFirst(const KeptCopy& a, const KeptCopy& b) {
  if (a.unixSeconds != b.unixSeconds) return a.unixSeconds < b.unixSeconds;
  if (a.madeNanoseconds != b.madeNanoseconds) return a.madeNanoseconds < b.madeNanoseconds;
  if (a.sequence != b.sequence) return a.sequence < b.sequence;
  return a.name < b.name;
}

// The copies in an open folder, in no order.
std::vector<KeptCopy> CopiesIn(int dirFd) {
  std::vector<KeptCopy> copies;
  const int listFd = dup(dirFd);
  if (listFd < 0) return copies;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return copies;
  }
  while (const dirent* entry = readdir(dir)) {
    KeptCopy copy;
    if (!ParseCopyName(entry->d_name, copy)) continue;
    struct stat st {};
    if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      copy.madeNanoseconds =
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    copies.push_back(std::move(copy));
  }
  closedir(dir);
  return copies;
}

// --- the copy readied for a crash ----------------------------------------------------------

// What a crash handler needs, prepared beforehand: a handler can reach nothing else.
struct RescuePlan {
  volatile sig_atomic_t armed = 0;
  int dirFd = -1;
  char folder[PATH_MAX] = {};
  char temporary[384] = {};
  char source[kLongestPart + 1] = {};
  char dscId[kLongestPart + 1] = {};
  char content[4096] = {};
  size_t length = 0;
};
RescuePlan rescue;

void CopyInto(char* out, size_t size, std::string_view text) {
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void WriteToStandardError(std::initializer_list<std::string_view> pieces) {
  char line[PATH_MAX + 512];
  CharOut out{line, sizeof line};
  for (std::string_view piece : pieces) out.Put(piece);
  (void)WriteAllTo(STDERR_FILENO, line, out.used);
}

}  // namespace

std::string_view KeptKindName(KeptKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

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
                    std::string_view source, std::string_view dscId, int sequence) {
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
  if (sequence > 1) {
    name.Put('_');
    name.Number(sequence, 1);
  }
  name.Put(kExtension);
  return !name.full;
}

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
  if (std::find(std::begin(kKindNames), std::end(kKindNames), parts[1]) == std::end(kKindNames) ||
      parts[2].empty() || parts[3].empty()) {
    return false;
  }
  int64_t sequence = 1;
  if (parts.size() == 5 && (!ReadDigits(parts[4], sequence) || sequence < 2 ||
                            sequence > kMostSequence || parts[4].front() == '0')) {
    return false;
  }
  copy.name = std::string(name);
  copy.unixSeconds = DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) * 86400 +
                     hour * 3600 + minute * 60 + second;
  copy.kind = std::string(parts[1]);
  copy.source = std::string(parts[2]);
  copy.dscId = std::string(parts[3]);
  copy.sequence = static_cast<int>(sequence);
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
}

StateFolder::~StateFolder() {
  DisarmRescueCopy();
  if (rescue.dirFd >= 0) {
    close(rescue.dirFd);
    rescue.dirFd = -1;
  }
}

int StateFolder::OpenFolder(std::string& problem) {
  if (path_.empty()) {
    problem = noPathReason_;
    return -1;
  }
  struct stat st {};
  if (lstat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      problem = "cannot reach the state folder " + path_ + ": " + std::strerror(errno);
      return -1;
    }
    if (const int e = MakeFolders(path_)) {
      problem = "cannot make the state folder " + path_ + ": " + std::strerror(e);
      return -1;
    }
    if (lstat(path_.c_str(), &st) != 0) {
      problem = "cannot reach the state folder " + path_ + ": " + std::strerror(errno);
      return -1;
    }
  }
  if (S_ISLNK(st.st_mode)) {
    problem = "the state folder " + path_ +
              " is a symbolic link; nothing is kept through one (SW7240_STATE can name the "
              "folder itself)";
    return -1;
  }
  if (!S_ISDIR(st.st_mode)) {
    problem = "the state folder " + path_ + " is not a folder";
    return -1;
  }
  const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot open the state folder " + path_ + ": " + std::strerror(errno);
  }
  return fd;
}

KeepResult StateFolder::Told(std::string problem) {
  KeepResult result;
  std::lock_guard<std::mutex> lock(toldMutex_);
  result.firstTelling = told_.insert(problem).second;
  result.problem = std::move(problem);
  return result;
}

KeepResult StateFolder::Keep(KeptKind kind, std::string_view source, std::string_view dscId,
                             std::string_view content) {
  if (!enabled_) return {};
  std::string problem;
  const int dirFd = OpenFolder(problem);
  if (dirFd < 0) return Told(problem);

  std::string temporary;
  int failure = EEXIST;
  for (int attempt = 0; attempt < 10 && failure == EEXIST; ++attempt) {
    temporary = TemporaryName("keep");
    failure = WriteTemporary(dirFd, temporary.c_str(), content.data(), content.size());
  }
  char name[256];
  if (failure == 0) {
    failure =
        NameWithoutReplacing(dirFd, temporary.c_str(), clock_.UnixSeconds(), KeptKindName(kind),
                             CopyNamePart(source), CopyNamePart(dscId), name, sizeof name);
    if (failure != 0) unlinkat(dirFd, temporary.c_str(), 0);
  }
  if (failure != 0) {
    close(dirFd);
    return Told("cannot write in the state folder " + path_ + ": " + std::strerror(failure));
  }
  fsync(dirFd);
  Prune(dirFd);
  RemoveLeftovers(dirFd);
  close(dirFd);
  KeepResult result;
  result.path = path_ + "/" + name;
  return result;
}

void StateFolder::Prune(int dirFd) const {
  std::vector<KeptCopy> copies = CopiesIn(dirFd);
  if (copies.size() <= kMostCopies) return;
  std::sort(copies.begin(), copies.end(), OlderFirst);
  for (size_t i = 0; i + kMostCopies < copies.size(); ++i) {
    unlinkat(dirFd, copies[i].name.c_str(), 0);
  }
}

std::vector<KeptCopy> StateFolder::List(std::string* problem) const {
  if (!enabled_ || path_.empty()) return {};
  const int dirFd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    if (errno != ENOENT && problem != nullptr) {
      *problem = "cannot read the state folder " + path_ + ": " + std::strerror(errno);
    }
    return {};
  }
  std::vector<KeptCopy> copies = CopiesIn(dirFd);
  close(dirFd);
  std::sort(copies.begin(), copies.end(),
            [](const KeptCopy& a, const KeptCopy& b) { return OlderFirst(b, a); });
  for (KeptCopy& copy : copies) copy.path = path_ + "/" + copy.name;
  return copies;
}

std::string StateFolder::ArmRescueCopy(std::string_view source, std::string_view dscId,
                                       std::string_view content) {
  rescue.armed = 0;
  if (!enabled_) return {};
  if (content.size() > sizeof rescue.content) return "the copy is too large";
  if (rescue.dirFd < 0) {
    std::string problem;
    const int dirFd = OpenFolder(problem);
    if (dirFd < 0) return problem;
    rescue.dirFd = dirFd;
    CopyInto(rescue.folder, sizeof rescue.folder, path_);
    CopyInto(rescue.temporary, sizeof rescue.temporary, TemporaryName("keep"));
  }
  CopyInto(rescue.source, sizeof rescue.source, CopyNamePart(source));
  CopyInto(rescue.dscId, sizeof rescue.dscId, CopyNamePart(dscId));
  std::memcpy(rescue.content, content.data(), content.size());
  rescue.length = content.size();
  rescue.armed = 1;
  return {};
}

void StateFolder::DisarmRescueCopy() { rescue.armed = 0; }

void WriteRescueCopy() {
  if (!rescue.armed) return;
  rescue.armed = 0;
  const int savedErrno = errno;
  char name[256];
  int failure = WriteTemporary(rescue.dirFd, rescue.temporary, rescue.content, rescue.length);
  if (failure == 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    failure = NameWithoutReplacing(rescue.dirFd, rescue.temporary, now.tv_sec,
                                   KeptKindName(KeptKind::kRecovery), rescue.source, rescue.dscId,
                                   name, sizeof name);
    if (failure != 0) unlinkat(rescue.dirFd, rescue.temporary, 0);
  }
  if (failure == 0) {
    fsync(rescue.dirFd);
    WriteToStandardError(
        {"sw7240: the unsaved changes are kept in ", rescue.folder, "/", name, "\n"});
  } else {
    WriteToStandardError(
        {"sw7240: the unsaved changes could not be kept: cannot write in the "
         "state folder ",
         rescue.folder, "\n"});
  }
  errno = savedErrno;
}

}  // namespace sw7240
