// Comma-separated values as RFC 4180 has them, for exporting tables to spreadsheets and back.
//
// Writing: fields joined by commas, each record ended by CR LF; a field is enclosed in double
// quotes when it holds a comma, a double quote, CR or LF, or begins or ends with a blank, and
// a double quote inside it is doubled.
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

std::string CsvRecord(const std::vector<std::string>& fields);

struct CsvRow {
  int line = 0;  // line of the text (from 1) on which the record begins
  std::vector<std::string> fields;
};

struct CsvText {
  std::vector<CsvRow> rows;
  int errorLine = 0;  // 0 when the text was read completely
  std::string error;  // what is wrong on errorLine
};

// Every record of the text; an empty line is a record of one empty field.
CsvText ParseCsv(std::string_view text);

}  // namespace sw7240
