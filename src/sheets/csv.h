// SPDX-License-Identifier: GPL-3.0-or-later
// Comma-separated values as RFC 4180 has them, for exporting tables to spreadsheets and back.
// The separator may also be a semicolon or a tab, as spreadsheets in many countries write.
//
// Writing: fields joined by the separator, each record ended by CR LF; a field is enclosed in
// double quotes when it holds the separator, a double quote, CR or LF, or begins or ends with
// a blank, and a double quote inside it is doubled.
//
// Reading accepts what spreadsheets write: records ended by CR LF, LF or a lone CR, quoted
// fields that span lines, and a UTF-8 byte-order mark at the start, which is skipped. It
// refuses, naming the line: UTF-16 text (a UTF-16 byte-order mark), a quote inside an
// unquoted field, text after a closing quote, and a quoted field that is never closed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sw7240 {

std::string CsvRecord(const std::vector<std::string>& fields, char separator = ',');

struct CsvRow {
  int line = 0;  // line of the text (from 1) on which the record begins
  std::vector<std::string> fields;
};

struct CsvText {
  std::vector<CsvRow> rows;
  int errorLine = 0;  // 0 when the text was read completely
  std::string error;  // what is wrong on errorLine
};

// Comma, semicolon or tab.
bool IsCsvSeparator(char c);
// The separator of a text, recognised from its first record: the character after a leading
// SCREEN, else the candidate found most often outside quotes, else a comma.
char CsvSeparatorOf(std::string_view text);

// Every record of the text; an empty line is a record of one empty field.
CsvText ParseCsv(std::string_view text, char separator = ',');

}  // namespace sw7240
