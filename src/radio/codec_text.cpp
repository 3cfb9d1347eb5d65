// SPDX-License-Identifier: GPL-3.0-or-later
#include <cctype>

#include "base/text.h"
#include "radio/codec.h"

namespace sw7240 {

// Supplies the characters offered to free-text entries, searches strings of equally wide options,
// and lays decimal text out in fixed columns. The functions keep no state and depend only on their
// arguments.
std::string PrintableCharacters() {
  std::string chars;
  for (int c = 32; c <= 127; ++c) chars.push_back(static_cast<char>(c));
  return chars;
}

// Compares only at multiples of the item's width, so a match cannot straddle two options. The
// result is a character position counted from 1, not an option index: "300" in "200250300" gives
// 7, and 0 means not found.
int FindListEntry(const std::string& list, const std::string& item) {
  const size_t w = item.size();
  if (w == 0) return 0;
  for (size_t start = 0; start + w <= list.size(); start += w) {
    bool same = true;
    for (size_t i = 0; i < w && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(list[start + i])) ==
             std::toupper(static_cast<unsigned char>(item[i]));
    }
    if (same) return static_cast<int>(start) + 1;
  }
  return 0;
}

std::string FormatFixedPoint(const std::string& number, int w, int f, char separator) {
  std::string integerPart;
  std::string fractionPart;
  const size_t sep = number.find(separator);
  if (sep != std::string::npos) {
    integerPart = number.substr(0, sep);
    integerPart.erase(0, integerPart.find_first_not_of(' ') == std::string::npos
                             ? integerPart.size()
                             : integerPart.find_first_not_of(' '));
    fractionPart = number.substr(sep + 1);
    const size_t last = fractionPart.find_last_not_of(' ');
    fractionPart.erase(last == std::string::npos ? 0 : last + 1);
    if (!fractionPart.empty() && fractionPart.find(separator) != std::string::npos) return {};
  } else {
    integerPart = Trimmed(number);
    fractionPart = "0";
  }
  if (integerPart.empty()) integerPart = "0";
  std::string result = RightAligned(integerPart, w);
  if (f > 0) {
    result.push_back(separator);
    // Pads with zeros and then cuts, without rounding: with f = 4, "025" becomes "0250" and
    // "02567" becomes "0256".
    result +=
        (fractionPart + std::string(static_cast<size_t>(f), '0')).substr(0, static_cast<size_t>(f));
  }
  return result;
}

}  // namespace sw7240
