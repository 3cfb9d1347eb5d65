// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/csv_import.h"

#include <algorithm>
#include <optional>

#include "base/cp437.h"
#include "base/text.h"
#include "sheets/csv.h"
#include "sheets/screen_names.h"
#include "sheets/table_cells.h"

namespace sw7240 {

namespace {

std::vector<std::string> HeadingOf(const TableModel& table) {
  std::vector<std::string> heading = {"SCREEN"};
  for (const TableColumn& column : table.columns) heading.push_back(column.heading);
  return heading;
}

// UTF-16 text, with or without its byte-order mark: ASCII in it has every other byte NUL.
bool LooksLikeUtf16(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
  const size_t sample = std::min<size_t>(text.size(), 400) & ~size_t{1};
  size_t evenNuls = 0;
  size_t oddNuls = 0;
  for (size_t i = 0; i < sample; ++i) (i % 2 == 0 ? evenNuls : oddNuls) += text[i] == '\0' ? 1 : 0;
  const size_t half = sample / 2;
  return half > 0 &&
         ((oddNuls * 5 >= half * 4 && evenNuls == 0) || (evenNuls * 5 >= half * 4 && oddNuls == 0));
}

// The separator that a first line "sep=;" names (Excel writes one), which is then no record.
std::optional<char> SeparatorLine(std::string_view& text) {
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
  if (line.size() != 5 || LowerCased(line.substr(0, 4)) != "sep=") return std::nullopt;
  const char separator = line[4];
  if (separator == '"' || separator == ' ') return std::nullopt;
  // The line stays, empty, so that the lines keep their numbers in messages.
  text = rest.substr(line.size());
  return separator;
}

// The sections of a CSV (its separator named by a "sep=" line or recognised from the heading),
// or the first fault.
bool CsvSections(const ProgramState& state, std::string_view text,
                 std::vector<ImportSection>& sections, std::string& error) {
  if (LooksLikeUtf16(text)) {
    error =
        "line 1: the file is UTF-16 text; save it as UTF-8 (LibreOffice: Text CSV with the "
        "character set Unicode (UTF-8); Excel: CSV UTF-8)";
    return false;
  }
  if (text.find('\0') != std::string_view::npos) {
    error = "line 1: the file is not text (it holds NUL bytes); give a CSV or an .xlsx workbook";
    return false;
  }
  const std::optional<char> named = SeparatorLine(text);
  const CsvText parsed = ParseCsv(text, named ? *named : CsvSeparatorOf(text));
  if (parsed.errorLine != 0) {
    error = "line " + std::to_string(parsed.errorLine) + ": " + parsed.error;
    return false;
  }
  std::vector<ImportRecord> records;
  for (const CsvRow& csv : parsed.rows) {
    ImportRecord record;
    record.where = "line " + std::to_string(csv.line);
    for (const std::string& field : csv.fields) {
      record.cells.push_back({field, WorkbookValue::Kind::kText, false, record.where});
    }
    if (!IsBlankRecord(record.cells)) records.push_back(std::move(record));
  }
  if (records.empty()) {
    error = "line 1: the CSV holds no records";
    return false;
  }
  // A sheet of a workbook saved as CSV on its own has the screen's headings, but no SCREEN.
  if (!IsScreenHeading(records.front().cells)) {
    std::vector<std::vector<std::string>> rows;
    for (const ImportRecord& record : records) rows.push_back(CellTexts(record.cells));
    const std::vector<int> screens = LikelyScreens(state, rows);
    if (!screens.empty()) {
      error = records.front().where + ": the headings of screen " + ScreenNamesText(screens) +
              " without the SCREEN column before them: one sheet of a workbook saved as CSV; "
              "import the workbook itself (.xlsx), or a CSV written by --export";
      return false;
    }
  }
  return SectionsOfRecords(records, sections, error);
}

}  // namespace

std::string ExportCsv(ProgramState& state, const std::vector<int>& screenCodes, char separator) {
  std::string csv;
  for (int code : screenCodes) {
    const TableModel table = BuildTableModel(state, state.image, code);
    csv += CsvRecord(HeadingOf(table), separator);
    const std::string name(ScreenNameByCode(code));
    for (const std::vector<TableCell>& cells : table.cells) {
      std::vector<std::string> record = {name};
      for (const TableCell& cell : cells) record.push_back(Utf8FromCp437(cell.text));
      csv += CsvRecord(record, separator);
    }
  }
  return csv;
}

ImportResult ImportCsv(ProgramState& state, std::string_view text) {
  std::vector<ImportSection> sections;
  std::string error;
  if (!CsvSections(state, text, sections, error)) return ImportResult{{error}, 0};
  return ImportSections(state, sections);
}

}  // namespace sw7240
