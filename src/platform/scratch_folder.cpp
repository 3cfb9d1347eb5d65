// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/scratch_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace sw7240 {

ScratchFolder::ScratchFolder(std::string_view purpose) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sw7240-" +
                        std::string(purpose) + "-XXXXXX";
  // mkdtemp fills in the six X's in place, so after success pattern holds the real folder name.
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  } else {
    error_ = errno;
  }
}

// An empty path_ means the constructor made no folder. The error_code overload keeps a failed
// removal from throwing out of the destructor.
ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);  // symbolic links inside are not followed
}

std::string ScratchFolder::FilePath(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

// Bytes read before a failure stay in bytes, so a caller must go by the returned errno.
int ScratchFolder::ReadFile(std::string_view name, std::string& bytes) const {
  bytes.clear();
  const int fd = open(FilePath(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Taken before close, which may overwrite errno.
      const int error = n < 0 ? errno : 0;
      close(fd);
      return error;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace sw7240
