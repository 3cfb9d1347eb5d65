// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the nine table screens as the options, the CSV's screen column and the
// workbook's sheets spell them.
#pragma once

#include <string>
#include <string_view>

namespace sw7240 {

// Screen codes 61-69 by their names (any case); 0 for an unknown name.
int ScreenCodeByName(std::string_view name);
std::string_view ScreenNameByCode(int screenCode);
// "memory, wx, int, ..." in screen order.
std::string ScreenNameList();

}  // namespace sw7240
