// SPDX-License-Identifier: GPL-3.0-or-later
// What a path names on disk, following symbolic links: what kind of file it is and which one
// (device and inode), so that two names of the same file can be told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sw7240 {

struct FileFacts {
  bool directory = false;
  bool regular = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool SameFileAs(const FileFacts& other) const {
    return device == other.device && inode == other.inode;
  }
};

// nullopt when nothing is there (or it cannot be looked at).
std::optional<FileFacts> FileFactsOf(const std::string& posixPath);

}  // namespace sw7240
