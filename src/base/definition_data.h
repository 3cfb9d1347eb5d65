// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in definition data: text records compiled into the program (data/*.txt).
//
// A record is one line holding items separated by commas. An item is a decimal integer
// (blanks around it ignored), a hexadecimal integer with the prefix &h or &H, or a
// double-quoted string; a string whose closing quote is missing ends with its line.
// Items are read one after the other across records: only their order matters.
// Lines starting with '#' are comments and blank lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sw7240 {

// Text of the data file data/<name>.txt, or an empty view when there is none.
std::string_view DefinitionTableText(std::string_view name);

class DefinitionReader {
 public:
  explicit DefinitionReader(std::string_view text) : text_(text) {}

  // Next item as an integer: a string item gives the integer at its start, or 0.
  // At the end of the data, 0.
  int32_t ReadInt();
  // Next item as a string: an integer item gives its text as written. At the end, "".
  std::string ReadString();
  bool AtEnd();

 private:
  struct Item {
    bool isString = false;
    std::string text;
  };
  bool NextItem(Item& item);
  bool StartRecordIfNeeded();

  std::string_view text_;
  size_t pos_ = 0;         // next character of text_ to look at
  bool inRecord_ = false;  // pos_ lies inside a record, after an item
};

// Parses a whole integer item text ("12", " -3 ", "&h1F"); 0 when it is not one.
int32_t ParseDefinitionInt(std::string_view text);

}  // namespace sw7240
