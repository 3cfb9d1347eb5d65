#include "base/text.h"

#include <algorithm>

namespace sw7240 {

std::string_view TrimmedView(std::string_view text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

std::string Trimmed(std::string_view text) { return std::string(TrimmedView(text)); }

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  // Not std::toupper: under an 8-bit locale it would change code page 437 letters too.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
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
