// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text.h"

#include <algorithm>

#include "base/cp437.h"

namespace sw7240 {

std::string_view TrimmedView(std::string_view text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

std::string Trimmed(std::string_view text) { return std::string(TrimmedView(text)); }

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  // Not std::toupper: under an 8-bit locale it would change code page 437 letters too.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string LowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

namespace {

// Length of the UTF-8 character that starts text[i] when it is printable; 0 for a control
// character (C0, DEL, C1) or bytes that are not UTF-8.
size_t PrintableSequence(std::string_view text, size_t i) {
  const Utf8Character ch = Utf8CharacterAt(text, i);
  if (!ch.code) return 0;
  const char32_t code = *ch.code;
  if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return 0;
  return ch.length;
}

}  // namespace

namespace {

// The text with every control character and every byte that is not UTF-8 written as a
// backslash escape (\n, \033, ...); with quoting, backslashes and single quotes too.
std::string Escaped(std::string_view text, bool quoting) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    const size_t n = PrintableSequence(text, i);
    if (n > 0) {
      const char c = text[i];
      if (quoting && (c == '\\' || c == '\'')) shown += '\\';
      shown.append(text.substr(i, n));
      i += n;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(text[i++]);
    static constexpr std::string_view kLetters = "abtnvfr";  // 7 to 13
    if (b >= 7 && b <= 13) {
      shown += '\\';
      shown += kLetters[b - 7];
      continue;
    }
    shown += '\\';
    shown += static_cast<char>('0' + (b >> 6));
    shown += static_cast<char>('0' + ((b >> 3) & 7));
    shown += static_cast<char>('0' + (b & 7));
  }
  return shown;
}

bool AllPrintable(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = PrintableSequence(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::string ShownName(std::string_view name) {
  if (AllPrintable(name)) return std::string(name);
  return "$'" + Escaped(name, true) + "'";
}

std::string ControlsEscaped(std::string_view text) {
  return AllPrintable(text) ? std::string(text) : Escaped(text, false);
}

std::string RightAligned(std::string_view text, int width) {
  if (width <= 0) return {};
  const std::string padded = std::string(static_cast<size_t>(width), ' ') + std::string(text);
  return padded.substr(padded.size() - static_cast<size_t>(width));
}

std::string NormalizedText(std::string_view text) {
  std::string out;
  for (char c : UpperCased(text)) {
    if (c != ' ') {
      out.push_back(c);
    } else if (!out.empty() && out.back() != ' ') {
      out.push_back(' ');
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string PaddedTo(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

}  // namespace sw7240
