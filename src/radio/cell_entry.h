// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces shared by the cell families: the one parser for numbers typed into an entry
// field, and the helpers that read and write stored values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "radio/memory_image.h"

namespace sw7240 {

// What a numeric entry may look like. Blanks around the number are allowed, blanks inside
// it are not; an entry of blanks only is the number 0.
struct NumberForm {
  bool sign = false;          // one leading "-"
  bool fraction = false;      // one "." with digits before and/or after it ("156." and ".5")
  int maxIntegerDigits = 3;   // digits before the point, leading zeros not counted
  int maxFractionDigits = 0;  // digits after the point
};

struct EntryNumber {
  bool negative = false;
  int integer = 0;         // the digits before the point
  int fraction = 0;        // the digits after the point, as an integer
  int fractionDigits = 0;  // how many there were
  // The value scaled by 10^decimals, rounded to the nearest integer, ties to even.
  long long Scaled(int decimals) const;
};

// The number in an entry, or nothing when the entry is not of the form: more than one
// sign or point, a sign not in front, other characters, blanks between digits, too many
// digits (refused, never shortened).
std::optional<EntryNumber> ParseEntryNumber(std::string_view entry, const NumberForm& form);

// n / d rounded to the nearest integer, ties to even; d > 0.
long long RoundHalfEven(long long n, long long d);

// Two bytes, low byte first, as a signed 16-bit value.
int ReadSigned16(const MemoryImage& image, int address);
// A value as two bytes, low byte first (two's complement for negative values).
void WriteWord(MemoryImage& image, int address, int value);
// The whole part of value / divisor in decimal, with a "-" for a negative value.
std::string WholePartText(int value, int divisor);

}  // namespace sw7240
