// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts a DOS file name into drive ("C:" or ""), directory (up to and including the
// last "\" or "/") and file name.
#pragma once

#include <string>

namespace sw7240 {

struct SplitName {
  std::string drive;
  std::string directory;
  std::string name;
};

SplitName SplitPath(const std::string& text);

}  // namespace sw7240
