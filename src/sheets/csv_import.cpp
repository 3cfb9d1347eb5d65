// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/csv_import.h"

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

// The sections of a CSV (its separator recognised from the heading), or the first fault.
bool CsvSections(std::string_view text, std::vector<ImportSection>& sections, std::string& error) {
  if (text.find('\0') != std::string_view::npos) {
    error = "line 1: the file is not text (it holds NUL bytes); give a CSV or an .xlsx workbook";
    return false;
  }
  const CsvText parsed = ParseCsv(text, CsvSeparatorOf(text));
  if (parsed.errorLine != 0) {
    error = "line " + std::to_string(parsed.errorLine) + ": " + parsed.error;
    return false;
  }
  for (const CsvRow& record : parsed.rows) {
    bool empty = true;
    for (const std::string& f : record.fields) empty = empty && Trimmed(f).empty();
    if (empty) continue;
    const std::string where = "line " + std::to_string(record.line);
    const std::string first = Trimmed(record.fields.front());
    if (UpperCased(first) == "SCREEN") {
      ImportSection section;
      section.where = where;
      section.heading.assign(record.fields.begin() + 1, record.fields.end());
      sections.push_back(std::move(section));
      continue;
    }
    if (sections.empty()) {
      error = where + ": the first record must be a heading that begins with SCREEN";
      return false;
    }
    ImportRow row;
    row.where = where;
    row.screenName = first;
    for (size_t i = 1; i < record.fields.size(); ++i) {
      row.cells.push_back({record.fields[i], WorkbookValue::Kind::kText, false, where});
    }
    ImportSection& section = sections.back();
    if (section.rows.empty()) section.screenName = first;
    section.rows.push_back(std::move(row));
  }
  if (sections.empty()) {
    error = "line 1: the CSV holds no records";
    return false;
  }
  return true;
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
  if (!CsvSections(text, sections, error)) return ImportResult{{error}, 0};
  return ImportSections(state, sections);
}

}  // namespace sw7240
