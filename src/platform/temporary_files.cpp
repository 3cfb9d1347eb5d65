// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace sw7240 {

namespace {

// Builds temporary file names that carry their creator's host and process id, and deletes those
// whose creator has died. TemporaryName writes the name and ParseTemporaryName takes it apart
// again, so the two must agree on the layout. RemoveLeftovers lists a folder and passes each entry
// to IsLeftover, which compares the parsed host with HostPart and then asks the kernel about the
// process.
constexpr std::string_view kMark = ".sw7240.";
constexpr std::string_view kEnd = ".tmp";

// This machine's name as it goes into a temporary name: letters, digits and "-" only.
const std::string& HostPart() {
  static const std::string host = [] {
    char buffer[HOST_NAME_MAX + 1] = {};
    std::string out;
    if (gethostname(buffer, sizeof buffer - 1) == 0) {
      for (const char* p = buffer; *p != '\0' && out.size() < 64; ++p) {
        const char c = *p;
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        // A dot in the host name becomes "-", since the parser splits at dots.
        out.push_back(plain ? c : '-');
      }
    }
    return out.empty() ? std::string("host") : out;
  }();
  return host;
}

bool AllDigits(std::string_view s) {
  // Eighteen digits stay below 2^63, so summing them up cannot overflow a 64-bit long.
  if (s.empty() || s.size() > 18) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

struct TemporaryParts {
  std::string_view host;
  long pid = 0;
};

// Works from the right, because the base name may itself contain dots:
// ".a.txt.sw7240.pc.123.4.tmp" yields 4, then pid 123, then host "pc", leaving ".a.txt.sw7240".
bool ParseTemporaryName(std::string_view name, TemporaryParts& parts) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kEnd)) return false;
  name.remove_suffix(kEnd.size());
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || !AllDigits(name.substr(dot + 1))) return false;
  name = name.substr(0, dot);
  dot = name.rfind('.');
  if (dot == std::string_view::npos || !AllDigits(name.substr(dot + 1))) return false;
  long pid = 0;
  for (char c : name.substr(dot + 1)) pid = pid * 10 + (c - '0');
  name = name.substr(0, dot);
  dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  parts.host = name.substr(dot + 1);
  // The mark is compared without its last dot, which the split before the host has already
  // removed.
  if (parts.host.empty() || !name.substr(0, dot).ends_with(kMark.substr(0, kMark.size() - 1))) {
    return false;
  }
  parts.pid = pid;
  return true;
}

}  // namespace

std::string TemporaryName(std::string_view base) {
  // Atomic, so that threads asking at the same time get different numbers.
  static std::atomic<unsigned> counter{0};
  return "." + std::string(base.substr(0, 200)) + std::string(kMark) + HostPart() + "." +
         std::to_string(getpid()) + "." + std::to_string(++counter) + std::string(kEnd);
}

bool IsTemporaryName(std::string_view name) {
  TemporaryParts parts;
  return ParseTemporaryName(name, parts);
}

bool IsLeftover(std::string_view name) {
  TemporaryParts parts;
  // Zero or a negative pid would make kill address process groups, and one above INT_MAX would not
  // survive the cast.
  if (!ParseTemporaryName(name, parts) || parts.host != HostPart() ||
      parts.pid == static_cast<long>(getpid()) || parts.pid <= 0 || parts.pid > INT_MAX) {
    return false;
  }
  // Signal 0 only tests for existence. EPERM means the process lives under another user, so ESRCH
  // alone counts as gone.
  return kill(static_cast<pid_t>(parts.pid), 0) != 0 && errno == ESRCH;
}

DIR* OpenListing(int dirFd) {
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return nullptr;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    // close may overwrite the errno the caller is to see.
    const int e = errno;
    close(listFd);
    errno = e;
  }
  return dir;
}

int RemoveLeftovers(int dirFd) {
  DIR* dir = OpenListing(dirFd);
  if (dir == nullptr) return errno;
  int failure = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      failure = errno;
      break;
    }
    if (IsLeftover(entry->d_name)) unlinkat(dirFd, entry->d_name, 0);
  }
  closedir(dir);
  return failure;
}

}  // namespace sw7240
