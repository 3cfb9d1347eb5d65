// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/csv.h"

#include <cctype>

namespace sw7240 {

namespace {

// Writes records of fields as CSV text, recognises the separator of a given text and parses such
// text back into rows. Writing quotes only the fields that would otherwise read back differently.
// Parsing is a single forward pass in which one position and one line counter are shared with the
// line-end helper, so that rows and errors carry line numbers. The separator is not detected while
// parsing; the caller passes it in, for instance from CsvSeparatorOf.
bool NeedsQuotes(const std::string& field, char separator) {
  if (field.empty()) return false;
  if (field.front() == ' ' || field.back() == ' ') return true;
  // A reader takes a leading byte order mark (UTF-8 or UTF-16) for the encoding, not for
  // the text.
  for (const char* mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
    if (field.starts_with(mark)) return true;
  }
  // The closing NUL ends the list, since find_first_of takes it as a C string.
  const char special[] = {separator, '"', '\r', '\n', '\0'};
  return field.find_first_of(special) != std::string::npos;
}

}  // namespace

std::string CsvRecord(const std::vector<std::string>& fields, char separator) {
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record.push_back(separator);
    const std::string& field = fields[i];
    if (!NeedsQuotes(field, separator)) {
      record += field;
      continue;
    }
    record.push_back('"');
    for (char c : field) {
      // Doubling comes before the character itself, so a"b is written as "a""b".
      if (c == '"') record.push_back('"');
      record.push_back(c);
    }
    record.push_back('"');
  }
  record += "\r\n";
  return record;
}

bool IsCsvSeparator(char c) { return c == ',' || c == ';' || c == '\t'; }

char CsvSeparatorOf(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  // The heading record begins with SCREEN (perhaps quoted), and the separator follows it.
  size_t at = line.find_first_not_of(' ');
  if (at != std::string_view::npos && line[at] == '"') ++at;
  // The length check guarantees six characters for the word; the character after it is tested
  // separately, as the line may end there.
  if (at != std::string_view::npos && line.size() >= at + 6) {
    std::string word(line.substr(at, 6));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t after = at + 6;
    if (after < line.size() && line[after] == '"') ++after;
    if (word == "SCREEN" && after < line.size() && IsCsvSeparator(line[after])) return line[after];
  }
  // Otherwise the candidate seen most often outside quotes; a comma when none is.
  size_t counts[3] = {0, 0, 0};
  bool quoted = false;
  for (char c : line) {
    // A doubled quote flips the state twice and so leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ',') ++counts[0];
    if (c == ';') ++counts[1];
    if (c == '\t') ++counts[2];
  }
  // A comma wins any tie and a semicolon wins over an equal number of tabs: a,b;c counts one each
  // and gives a comma.
  if (counts[1] > counts[0] && counts[1] >= counts[2]) return ';';
  if (counts[2] > counts[0] && counts[2] > counts[1]) return '\t';
  return ',';
}

CsvText ParseCsv(std::string_view text, char separator) {
  CsvText result;
  // Rows read so far are dropped, so a failed parse never hands back part of a table.
  auto fail = [&result](int line, std::string message) {
    result.rows.clear();
    result.errorLine = line;
    result.error = std::move(message);
    return result;
  };
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return fail(1, "the text is UTF-16; save the CSV as UTF-8");
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  size_t pos = 0;
  int line = 1;
  // Takes a line end at pos (CR LF, LF or CR) and counts it; false when there is none.
  auto takeLineEnd = [&]() {
    if (pos >= text.size()) return false;
    if (text[pos] == '\r') {
      ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    } else if (text[pos] == '\n') {
      ++pos;
    } else {
      return false;
    }
    ++line;
    return true;
  };

  while (pos < text.size()) {
    CsvRow row;
    row.line = line;
    for (;;) {
      std::string field;
      const int fieldNumber = static_cast<int>(row.fields.size()) + 1;
      if (pos < text.size() && text[pos] == '"') {
        // Line ends inside the quotes advance the counter, so the opening line is kept for the
        // message about an unclosed field.
        const int opened = line;
        ++pos;
        for (;;) {
          if (pos >= text.size()) {
            return fail(opened,
                        "the quoted field " + std::to_string(fieldNumber) + " is not closed");
          }
          const char c = text[pos];
          if (c == '"') {
            // This pair must be tested before a quote is taken as the closing one.
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
              field.push_back('"');
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          if (c == '\r' || c == '\n') {
            // A line end inside the quotes belongs to the field, as LF.
            takeLineEnd();
            field.push_back('\n');
            continue;
          }
          field.push_back(c);
          ++pos;
        }
        // Only a separator, a line end or the end of the text may follow, so "ab"c is refused.
        if (pos < text.size() && text[pos] != separator && text[pos] != '\r' && text[pos] != '\n') {
          return fail(line, "text after the closing quote of field " + std::to_string(fieldNumber));
        }
      } else {
        while (pos < text.size() && text[pos] != separator && text[pos] != '\r' &&
               text[pos] != '\n') {
          if (text[pos] == '"') {
            return fail(line, "a quote inside the unquoted field " + std::to_string(fieldNumber) +
                                  " (enclose the field in quotes and double the quote)");
          }
          field.push_back(text[pos]);
          ++pos;
        }
      }
      row.fields.push_back(std::move(field));
      // Going round again even at the end of the text gives a trailing separator its empty last
      // field: "a," yields two fields.
      if (pos < text.size() && text[pos] == separator) {
        ++pos;
        continue;
      }
      // The result is ignored because the end of the text closes a record too. A final line end
      // adds no empty record, as the outer loop then stops.
      takeLineEnd();
      break;
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace sw7240
