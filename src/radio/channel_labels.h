// SPDX-License-Identifier: GPL-3.0-or-later
// Labels of the channel codes 0-257, 4 characters each: "  0 ", "  0A", ..., "116A",
// then " F1 " ... " P9 ".
#pragma once

#include <string>

namespace sw7240 {

inline constexpr int kChannelCodeCount = 258;

std::string BuildChannelLabels();
// Label of a channel code; "" outside 0-257.
std::string ChannelLabel(const std::string& labels, int code);

}  // namespace sw7240
