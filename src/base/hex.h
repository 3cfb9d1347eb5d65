// SPDX-License-Identifier: GPL-3.0-or-later
// Hexadecimal text of bytes, as the clone data file's records and the clone line's data
// frames carry it: two digits per byte, high nibble first. Written in upper case, read in
// either case; text that is not whole pairs of digits is refused, never half read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sw7240 {

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);
// Two upper-case digits per byte (bytes as unsigned values in a std::string).
std::string HexEncode(std::string_view bytes);
// One byte per pair of digits; nullopt for an odd count or a character that is not a digit.
std::optional<std::string> HexDecode(std::string_view text);

}  // namespace sw7240
