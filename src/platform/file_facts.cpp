// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_facts.h"

#include <sys/stat.h>

namespace sw7240 {

// Asks stat once and copies out the file's type and its device and inode pair; a failed stat of
// whatever cause gives nullopt.
std::optional<FileFacts> FileFactsOf(const std::string& posixPath) {
  struct stat st {};
  if (stat(posixPath.c_str(), &st) != 0) return std::nullopt;
  FileFacts facts;
  facts.directory = S_ISDIR(st.st_mode);
  facts.regular = S_ISREG(st.st_mode);
  facts.device = static_cast<uint64_t>(st.st_dev);
  facts.inode = static_cast<uint64_t>(st.st_ino);
  return facts;
}

}  // namespace sw7240
