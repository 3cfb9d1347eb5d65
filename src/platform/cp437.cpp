/*
 * Converts between code page 437 and other character sets: from Unicode by searching the table's
 * upper half, to ASCII by picking a look-alike.
 */
#include "platform/cp437.h"

namespace sw7240 {

std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint) {
  if (codePoint < 0x80) return std::nullopt;
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (kCp437ToUnicode[static_cast<size_t>(b)] == codePoint) return static_cast<uint8_t>(b);
  }
  return std::nullopt;
}

char Cp437ToAscii(uint8_t ch) {
  if (ch == 0) return ' ';
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  // clang-format off
  switch (ch) {
    // These cases must come before the range test below, which would turn 0xBA, 0xC4 and 0xCD into
    // plus signs.
    case 0x10: case 0x1A: return '>';
    case 0x11: case 0x1B: return '<';
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    case 0xB3: case 0xBA: return '|';
    case 0xC4: case 0xCD: return '-';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
    case 0xFE: return '#';
    case 0xFF: return ' ';
    default: break;
  }
  // clang-format on
  if (ch >= 0xB4 && ch <= 0xDA) return '+';
  return '?';
}

}  // namespace sw7240
