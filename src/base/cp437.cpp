// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/cp437.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace sw7240 {

// Writes one to three bytes, so the code point must be below 0x10000. For example, 0x2500 becomes
// E2 94 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// ASCII gets no answer here; Cp437FromUtf8 copies it before it would ask.
std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint) {
  if (codePoint < 0x80) return std::nullopt;
  // The upper half by code point, to look up: the screens' texts are mostly box drawing.
  using Entry = std::pair<char32_t, uint8_t>;
  static const std::array<Entry, 128> kByCodePoint = [] {
    std::array<Entry, 128> entries{};
    for (size_t b = 0x80; b <= 0xFF; ++b) {
      entries[b - 0x80] = {kCp437ToUnicode[b], static_cast<uint8_t>(b)};
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  // Pairs compare by code point, then by byte. Byte 0 is below every stored byte, 0x80 to 0xFF, so
  // the search lands on the first entry with this code point if there is one.
  const auto found =
      std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), Entry{codePoint, 0});
  if (found == kByCodePoint.end() || found->first != codePoint) return std::nullopt;
  return found->second;
}

// The switch must come before the range test for '+': 0xBA, 0xC4 and 0xCD lie within 0xB4-0xDA but
// are drawn as straight lines. What no test covers, such as 0x7F, ends as '?'.
char Cp437ToAscii(uint8_t ch) {
  if (ch == 0) return ' ';
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  // clang-format off
  switch (ch) {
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

// Bytes below 0x80 go through the table too, unlike in Utf8FromCp437, where a newline stays a
// newline.
std::string ShownUtf8FromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) AppendUtf8(out, kCp437ToUnicode[static_cast<uint8_t>(ch)]);
  return out;
}

std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto byte = static_cast<uint8_t>(ch);
    AppendUtf8(out, byte < 0x80 ? static_cast<char32_t>(byte) : kCp437ToUnicode[byte]);
  }
  return out;
}

// The position must lie inside the text. The length returned is at least 1, even for malformed
// input, so a loop that adds it always moves on.
Utf8Character Utf8CharacterAt(std::string_view utf8, size_t at) {
  const auto lead = static_cast<uint8_t>(utf8[at]);
  if (lead < 0x80) return {lead, 1};
  // 0xF8-0xFF start no sequence, and a continuation byte none either: each stands alone.
  const size_t length = lead >= 0xF8   ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
  // Strips the length marker from the lead byte. With length 1 the value means nothing, and the
  // test below rejects it.
  char32_t code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
  size_t n = 1;
  for (; n < length && at + n < utf8.size(); ++n) {
    const auto next = static_cast<uint8_t>(utf8[at + n]);
    // The byte that breaks a sequence is not consumed: in E2 94 41, n stops at 2 and 41 is read
    // next as 'A'.
    if ((next & 0xC0) != 0x80) break;
    code = (code << 6) | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and code points beyond Unicode are not UTF-8 either.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80, for example, has the right length but decodes to 0, less than the 0x80 that two bytes
  // must reach, so it yields no code.
  if (n != length || length == 1 || code < kLeast[length] || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return {std::nullopt, n};
  }
  return {code, n};
}

// One replacement stands for a whole malformed sequence or for a character the code page lacks.
// Without a replacement both are dropped, so nothing in the result marks the place.
std::string Cp437FromUtf8(std::string_view utf8, std::optional<char> replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Character ch = Utf8CharacterAt(utf8, i);
    i += ch.length;
    if (ch.code && *ch.code < 0x80) {
      out.push_back(static_cast<char>(*ch.code));
      continue;
    }
    const std::optional<uint8_t> translated = ch.code ? Cp437FromUnicode(*ch.code) : std::nullopt;
    if (translated) {
      out.push_back(static_cast<char>(*translated));
    } else if (replacement) {
      out.push_back(*replacement);
    }
  }
  return out;
}

}  // namespace sw7240
