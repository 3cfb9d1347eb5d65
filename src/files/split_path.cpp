// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/split_path.h"

#include <cctype>

namespace sw7240 {

SplitName SplitPath(const std::string& text) {
  SplitName out;
  std::string rest = text;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    out.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  const size_t slash = rest.find_last_of("\\/");
  if (slash != std::string::npos) {
    out.directory = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  out.name = rest;
  return out;
}

}  // namespace sw7240
