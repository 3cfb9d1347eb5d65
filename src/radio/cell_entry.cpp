// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/cell_entry.h"

#include "base/text.h"

namespace sw7240 {
namespace {

// Gives 1 for n = 0; 10^18 is the largest power a 64-bit result holds.
long long PowerOfTen(int n) {
  long long p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// With "156.275", Scaled(2) divides 15627500 by 1000; the tie at 15627.5 goes to the even 15628.
long long EntryNumber::Scaled(int decimals) const {
  const long long digits = integer * PowerOfTen(fractionDigits) + fraction;
  const long long magnitude =
      RoundHalfEven(digits * PowerOfTen(decimals), PowerOfTen(fractionDigits));
  return negative ? -magnitude : magnitude;
}

std::optional<EntryNumber> ParseEntryNumber(std::string_view entry, const NumberForm& form) {
  const std::string text = Trimmed(entry);
  EntryNumber number;
  if (text.empty()) return number;
  size_t i = 0;
  if (form.sign && text[0] == '-') {
    number.negative = true;
    i = 1;
  }
  int integerDigits = 0;  // significant ones: leading zeros do not count
  int digitsSeen = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digitsSeen) {
    // A skipped zero still counts in digitsSeen, so "0" is a number.
    if (integerDigits == 0 && text[i] == '0') continue;
    if (++integerDigits > form.maxIntegerDigits) return std::nullopt;
    number.integer = number.integer * 10 + (text[i] - '0');
  }
  if (i < text.size() && text[i] == '.' && form.fraction) {
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digitsSeen) {
      // The count keeps ".05" (5, two digits) apart from ".5" (5, one digit).
      if (++number.fractionDigits > form.maxFractionDigits) return std::nullopt;
      number.fraction = number.fraction * 10 + (text[i] - '0');
    }
  }
  // Refuses leftover characters, and a "-" or "." without digits.
  if (i != text.size() || digitsSeen == 0) return std::nullopt;
  return number;
}

long long RoundHalfEven(long long n, long long d) {
  const bool negative = n < 0;
  const long long m = negative ? -n : n;
  long long q = m / d;
  const long long twiceRest = 2 * (m % d);
  // 5 / 2 stays 2, while 7 / 2 goes from 3 to 4.
  if (twiceRest > d || (twiceRest == d && q % 2 == 1)) ++q;
  return negative ? -q : q;
}

int ReadSigned16(const MemoryImage& image, int address) {
  const int value = image.ReadByte(address) + 256 * image.ReadByte(address + 1);
  // Bytes 254 and 255 make 65534, hence -2.
  return value >= 0x8000 ? value - 0x10000 : value;
}

void WriteWord(MemoryImage& image, int address, int value) {
  // Drops bits above the sixteenth: -2 becomes 0xFFFE, stored as 0xFE, 0xFF.
  const int word = value & 0xFFFF;
  Bytes bytes;
  bytes.push_back(static_cast<char>(word & 0xFF));
  bytes.push_back(static_cast<char>(word >> 8));
  image.WriteBytes(address, bytes);
}

std::string WholePartText(int value, int divisor) {
  const int whole = (value < 0 ? -value : value) / divisor;
  // The sign comes from value, not whole: -5 with divisor 10 gives "-0".
  return (value < 0 ? "-" : "") + std::to_string(whole);
}

}  // namespace sw7240
