// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/definition_data.h"

#include <cctype>
#include <string>

namespace sw7240 {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

int32_t ParseDefinitionInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  if (i + 1 < text.size() && text[i] == '&' && (text[i + 1] == 'h' || text[i + 1] == 'H')) {
    i += 2;
    while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
      if (value > 0xFFFFFFFFLL) value = 0xFFFFFFFFLL;
      ++i;
    }
    // &h numbers are 16-bit words in the data; keep them unsigned.
    return static_cast<int32_t>(negative ? -(value & 0x7FFFFFFF) : (value & 0x7FFFFFFF));
  }
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + (text[i] - '0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    ++i;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

bool DefinitionReader::StartRecordIfNeeded() {
  if (inRecord_) return true;
  // Skip blank lines and comment lines until the start of a record.
  while (pos_ < text_.size()) {
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    size_t first = pos_;
    while (first < end && IsBlank(text_[first])) ++first;
    if (first == end || text_[first] == '#') {
      pos_ = end < text_.size() ? end + 1 : end;
      continue;
    }
    pos_ = first;
    inRecord_ = true;
    return true;
  }
  return false;
}

bool DefinitionReader::NextItem(Item& item) {
  item = Item{};
  if (!StartRecordIfNeeded()) return false;
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  // Up to the first a or b, or the end of the text.
  auto until = [this](char a, char b) {
    size_t end = pos_;
    while (end < text_.size() && text_[end] != a && text_[end] != b) ++end;
    return end;
  };
  if (pos_ < text_.size() && text_[pos_] == '"') {
    item.isString = true;
    ++pos_;
    const size_t end = until('"', '\n');
    item.text.assign(text_.substr(pos_, end - pos_));
    std::erase(item.text, '\r');
    pos_ = end;
    if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
    // Anything after the closing quote up to the separator is ignored.
    pos_ = until(',', '\n');
  } else {
    const size_t end = until(',', '\n');
    item.text.assign(text_.substr(pos_, end - pos_));
    pos_ = end;
  }
  if (pos_ < text_.size() && text_[pos_] == ',') {
    ++pos_;
    // A comma at the very end of a line only ends the record.
    size_t next = pos_;
    while (next < text_.size() && IsBlank(text_[next])) ++next;
    if (next >= text_.size() || text_[next] == '\n') {
      pos_ = next < text_.size() ? next + 1 : next;
      inRecord_ = false;
    }
  } else {
    if (pos_ < text_.size()) ++pos_;  // the line end
    inRecord_ = false;
  }
  return true;
}

bool DefinitionReader::AtEnd() { return !StartRecordIfNeeded(); }

int32_t DefinitionReader::ReadInt() {
  Item item;
  if (!NextItem(item)) return 0;
  return ParseDefinitionInt(item.text);
}

std::string DefinitionReader::ReadString() {
  Item item;
  if (!NextItem(item)) return {};
  if (item.isString) return item.text;
  // An unquoted item read as a string: its text without surrounding blanks.
  size_t b = 0, e = item.text.size();
  while (b < e && IsBlank(item.text[b])) ++b;
  while (e > b && IsBlank(item.text[e - 1])) --e;
  return item.text.substr(b, e - b);
}

}  // namespace sw7240
