// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/screen_names.h"

#include <array>

#include "base/text.h"

namespace sw7240 {

namespace {

// Translates between screen names and the codes 61 to 69, and lists the names for display. A
// name's position here plus 61 is its code, so wx at index 1 is 62, and inserting or moving a name
// renumbers others.
constexpr std::array<std::string_view, 9> kScreenNames = {
    "memory", "wx", "int", "usa", "int-private", "usa-private", "int-free", "usa-free", "common"};

}  // namespace

int ScreenCodeByName(std::string_view name) {
  const std::string lower = LowerCased(name);
  for (size_t i = 0; i < kScreenNames.size(); ++i) {
    if (kScreenNames[i] == lower) return 61 + static_cast<int>(i);
  }
  // Zero lies outside the codes and so marks an unknown name.
  return 0;
}

std::string_view ScreenNameByCode(int screenCode) {
  if (screenCode < 61 || screenCode > 69) return {};
  return kScreenNames[static_cast<size_t>(screenCode - 61)];
}

std::string ScreenNameList() {
  std::string list;
  for (std::string_view name : kScreenNames) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

}  // namespace sw7240
