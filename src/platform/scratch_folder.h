// SPDX-License-Identifier: GPL-3.0-or-later
// A private folder under $TMPDIR (else /tmp), for a library that writes only to named files:
// made with mode 0700 under a name of its own, and removed with everything in it when the
// object goes.
#pragma once

#include <string>
#include <string_view>

namespace sw7240 {

class ScratchFolder {
 public:
  // The folder is named sw7240-<purpose>-XXXXXX.
  explicit ScratchFolder(std::string_view purpose);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  int Error() const { return error_; }  // errno of a folder that could not be made
  const std::string& Path() const { return path_; }
  std::string FilePath(std::string_view name) const;
  // A file of the folder, whole: 0, or the errno that ended the reading.
  int ReadFile(std::string_view name, std::string& bytes) const;

 private:
  std::string path_;
  int error_ = 0;
};

}  // namespace sw7240
