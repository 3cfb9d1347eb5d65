// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/channel_labels.h"

#include <cstdio>

namespace sw7240 {

std::string BuildChannelLabels() {
  std::string labels;
  // Two labels a number: n is code 2n and nA is 2n + 1, so 116A is 233 and F1 is 234.
  for (int n = 0; n <= 116; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%3d", n);
    labels += std::string(number) + " ";
    labels += std::string(number) + "A";
  }
  labels +=
      " F1  F2  F3  F4  F5  F6  F7  L1  L2  L3  C1  C2  C3  C4  E1  P1  P2  P3  P4  P5  P6  P7  P8 "
      " P9 ";
  return labels;
}

std::string ChannelLabel(const std::string& labels, int code) {
  if (code < 0 || code >= kChannelCodeCount ||
      labels.size() < 4u * (static_cast<size_t>(code) + 1)) {
    return {};
  }
  return labels.substr(4 * static_cast<size_t>(code), 4);
}

}  // namespace sw7240
