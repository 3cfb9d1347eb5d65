/*
 * Turns table screens into CSV text and applies such text back to the image in the program state.
 * An import runs in stages: the text is parsed and cut into sections, the sections are checked
 * against tables built from the current image, differing values are stored into a working copy,
 * and a last pass looks whether they still stand. The copy then replaces the image, or is dropped
 * if there was an error. A structural fault ends the import at once, while value faults are
 * gathered so that the user sees many in one run.
 */
#include "cli/csv_import.h"

#include <cctype>
#include <map>
#include <optional>

#include "base/cp437.h"
#include "base/text.h"
#include "cli/csv.h"
#include "cli/options.h"
#include "radio/cell_values.h"
#include "tables/table_view.h"

namespace sw7240 {

namespace {

// Limits how many value messages one import reports. Dropping the rest cannot turn a failed import
// into a good one, since the error list is not empty by then.
constexpr size_t kMostValueErrors = 50;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A decimal number in one spelling: no leading zeros, no trailing fraction zeros, no "+".
std::optional<std::string> CanonicalNumber(std::string_view s) {
  // The sign is set aside and put back last, unless the number is zero, so "-0.0" comes out as
  // "0". "+007.50" gives the whole part "7" and the fraction "5", thus "7.5".
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const size_t point = s.find('.');
  std::string whole(s.substr(0, point));
  std::string fraction(point == std::string_view::npos ? std::string_view() : s.substr(point + 1));
  // One side of the point must have digits: ".5" becomes "0.5" and "5." becomes "5", but "", "-"
  // and "." are no numbers. A second point lands in the fraction and fails the digit test below.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (char c : whole + fraction) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // For "000" find_first_not_of gives npos, and the minimum with the size erases the whole string;
  // the empty result is turned back into "0" below.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string number = whole.empty() ? "0" : whole;
  if (!fraction.empty()) number += "." + fraction;
  if (negative && number != "0") number = "-" + number;
  return number;
}

// Minutes of "h:mm" or "-h:mm".
std::optional<long> Minutes(std::string_view s) {
  // Both parts go through CanonicalNumber, so "1:05" and "01:5" both give 1 * 60 + 5 = 65. Text
  // without a colon is no time.
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const bool negative = !s.empty() && s.front() == '-';
  const std::optional<std::string> hours = CanonicalNumber(s.substr(negative ? 1 : 0, colon));
  const std::optional<std::string> minutes = CanonicalNumber(s.substr(colon + 1));
  // A part with a minus or a fraction is refused. Four digits at most for either part keep
  // std::stol and the sum far inside a long: the largest total is 9999 * 60 + 9999 = 609939.
  if (!hours || !minutes || hours->find_first_of("-.") != std::string::npos ||
      minutes->find_first_of("-.") != std::string::npos || hours->size() > 4 ||
      minutes->size() > 4) {
    return std::nullopt;
  }
  const long total = std::stol(*hours) * 60 + std::stol(*minutes);
  return negative ? -total : total;
}

// The option texts of a list, each without its blanks; a blank option shows as (blank).
std::string OptionNames(const std::string& options, size_t width) {
  // The options lie end to end in one string, width characters apiece: with width 4, "LOW HIGH" is
  // listed as "LOW", "HIGH", quotes included. A remainder shorter than width is left out.
  std::string names;
  for (size_t p = 0; p + width <= options.size(); p += width) {
    const std::string name = Trimmed(options.substr(p, width));
    if (!names.empty()) names += ", ";
    names += name.empty() ? "(blank)" : Quoted(name);
  }
  return names;
}

// Listing the full printable set would swamp a message, so it is described in words; another set
// is given as it stands.
std::string AllowedText(const std::string& allowed) {
  if (allowed == PrintableCharacters()) return "printable characters";
  return allowed;
}

// A screen section of the CSV: its heading record and the rows under it.
struct Section {
  int headingLine = 0;
  // Points to records owned by the parsed text in ImportCsv, so a Section must not outlive that
  // text.
  std::vector<const CsvRow*> rows;
};

// A spreadsheet can write an empty row as separators alone, which parses to a record of empty
// fields; ImportCsv skips these before it forms sections. Nothing is trimmed here, so a field of
// blanks counts as content.
bool AllEmpty(const CsvRow& row) {
  for (const std::string& f : row.fields) {
    if (!f.empty()) return false;
  }
  return true;
}

// Needs a record with at least one field; an empty line meets this too, as it is parsed to one
// empty field.
bool IsHeading(const CsvRow& row) { return UpperCased(Trimmed(row.fields.front())) == "SCREEN"; }

// Shared by export and import, so that both agree on the column order. The extra first column
// holds the screen's name, which is why table column c is found in field c + 1 of a record.
std::vector<std::string> HeadingOf(const TableModel& table) {
  std::vector<std::string> heading = {"SCREEN"};
  for (const TableColumn& column : table.columns) heading.push_back(column.heading);
  return heading;
}

std::string Line(int line) { return "line " + std::to_string(line) + ": "; }

// Checks a section against its screen's table; returns the first fault, or "".
std::string CheckSection(const Section& section, const TableModel& table, int rowCount) {
  // The order of the checks matters: the row limit comes before table.cells[i] is used, and the
  // field count before row.fields[c + 1]. The screen's name is compared before the field count, so
  // a row of another screen is reported as such and not as a wrong number of fields.
  const std::string name(ScreenNameByCode(table.screenCode));
  const std::vector<std::string> heading = HeadingOf(table);
  for (size_t i = 0; i < section.rows.size(); ++i) {
    const CsvRow& row = *section.rows[i];
    if (static_cast<int>(i) >= rowCount) {
      return Line(row.line) + "screen " + name + " has " + std::to_string(rowCount) +
             " rows; this is row " + std::to_string(i + 1);
    }
    if (UpperCased(Trimmed(row.fields.front())) != UpperCased(name)) {
      return Line(row.line) + "a row of screen " + Quoted(Trimmed(row.fields.front())) +
             " under the heading of screen " + name + " (line " +
             std::to_string(section.headingLine) + "); each screen needs its own heading";
    }
    if (row.fields.size() != heading.size()) {
      return Line(row.line) + std::to_string(row.fields.size()) + " fields; screen " + name +
             " has " + std::to_string(heading.size());
    }
    for (size_t c = 0; c < table.columns.size(); ++c) {
      if (!table.columns[c].NamesRows()) continue;
      const std::string expected = Utf8FromCp437(table.cells[i][c].text);
      const std::string found = Trimmed(row.fields[c + 1]);
      if (found != expected) {
        return Line(row.line) + table.columns[c].heading + " is " + Quoted(found) + ", but row " +
               std::to_string(i + 1) + " of screen " + name + " is " + Quoted(expected) +
               " (the labels name the rows and cannot be changed)";
      }
    }
  }
  // Tested last, so that a more exact fault in a row that is present is reported first. back()
  // needs a section with rows, which ImportCsv ensures before the call.
  if (static_cast<int>(section.rows.size()) < rowCount) {
    return Line(section.rows.back()->line) + "screen " + name + " has " + std::to_string(rowCount) +
           " rows, the CSV only " + std::to_string(section.rows.size());
  }
  return {};
}

// Letter case and outer blanks do not count, but the number and order of the columns do, since the
// later steps find a column by its position. The message carries the whole heading, so the user
// can see what is expected.
std::string CheckHeading(const CsvRow& headingRow, const TableModel& table) {
  const std::vector<std::string> heading = HeadingOf(table);
  const std::string name(ScreenNameByCode(table.screenCode));
  std::string all;
  for (const std::string& h : heading) all += (all.empty() ? "" : ",") + h;
  if (headingRow.fields.size() != heading.size()) {
    return Line(headingRow.line) + "the heading has " + std::to_string(headingRow.fields.size()) +
           " columns; screen " + name + " has " + std::to_string(heading.size()) + ": " + all;
  }
  for (size_t c = 0; c < heading.size(); ++c) {
    if (UpperCased(Trimmed(headingRow.fields[c])) != UpperCased(heading[c])) {
      return Line(headingRow.line) + "column " + std::to_string(c + 1) + " of screen " + name +
             " is " + Quoted(heading[c]) + ", not " + Quoted(Trimmed(headingRow.fields[c])) +
             " (the heading is " + all + ")";
    }
  }
  return {};
}

// What a cell takes, as its editor would: "one of ...", or "up to 8 characters of ...".
std::string Takes(const CellInput& input) {
  if (input.kind == CellInputKind::kChoice || input.kind == CellInputKind::kQuickChoice) {
    return "one of " + OptionNames(input.choices, static_cast<size_t>(input.choiceWidth));
  }
  return "up to " + std::to_string(input.entryWidth) + " characters of " +
         AllowedText(input.entryCharacters);
}

// The words after a refused value: the form it failed, or the cell's checks and its rule.
std::string RefusalText(const CellRefusal& refusal, const CellInput& input,
                        const std::string& now) {
  // The tests here and below match the wording of the codec's reasons. If that wording changes, a
  // refusal falls through to the general text at the end, which is less exact.
  if (refusal.reason == "is not one of the choices" &&
      (input.kind == CellInputKind::kChoice || input.kind == CellInputKind::kQuickChoice)) {
    return "must be " + Takes(input);
  }
  // These reasons already read as the end of a sentence whose start, the cell's name and the
  // quoted value, the caller supplies.
  if (refusal.reason.starts_with("is longer than") ||
      refusal.reason.starts_with("holds the character") ||
      refusal.reason.starts_with("cannot be set")) {
    return refusal.reason;
  }
  std::string text = "is refused by the cell's checks (range and form; it takes " + Takes(input) +
                     "); the cell keeps " + Quoted(now);
  if (!refusal.rule.empty())
    text += " (it " + refusal.reason + "; the cell takes " + refusal.rule + ")";
  return text;
}

// Keeps what a cell should show until the final pass over the working image; the line is there for
// the message of that pass.
struct ChangedCell {
  int screenCode;
  int row;
  size_t column;
  std::string value;
  int line;
};

}  // namespace

// Text is compared first, then meaning. When both are numbers, that comparison settles it:
// "156.050" equals "156.05". Otherwise both must be times, such as "01:30" and "1:30", which are
// 90 minutes each.
bool SameCellValue(std::string_view a, std::string_view b) {
  if (NormalizedText(a) == NormalizedText(b)) return true;
  const std::optional<std::string> na = CanonicalNumber(Trimmed(a));
  const std::optional<std::string> nb = CanonicalNumber(Trimmed(b));
  if (na && nb) return *na == *nb;
  const std::optional<long> ma = Minutes(Trimmed(a));
  const std::optional<long> mb = Minutes(Trimmed(b));
  return ma && mb && *ma == *mb;
}

// The label columns are written along with the values, because the import uses them to verify that
// the rows are still in their places.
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

ImportResult ImportCsv(ProgramState& state, std::string_view csvText) {
  ImportResult result;
  const CsvText parsed = ParseCsv(csvText, CsvSeparatorOf(csvText));
  if (parsed.errorLine != 0) {
    result.errors.push_back(Line(parsed.errorLine) + parsed.error);
    return result;
  }
  std::vector<const CsvRow*> records;
  for (const CsvRow& row : parsed.rows) {
    if (!AllEmpty(row)) records.push_back(&row);
  }
  if (records.empty()) {
    result.errors.push_back("line 1: the CSV holds no records");
    return result;
  }
  // Sections, and the tables of the image as it is now.
  std::vector<std::pair<const CsvRow*, Section>> sections;
  for (const CsvRow* row : records) {
    // A heading opens a section, and the records after it belong to it until the next heading. A
    // record before the first heading has no section to go to and ends the import.
    if (IsHeading(*row)) {
      sections.push_back({row, Section{row->line, {}}});
    } else if (sections.empty()) {
      result.errors.push_back(Line(row->line) +
                              "the first record must be a heading that begins with SCREEN");
      return result;
    } else {
      sections.back().second.rows.push_back(row);
    }
  }
  std::map<int, int> seen;  // screen code -> line of its heading
  std::vector<std::pair<const Section*, TableModel>> tables;
  for (const auto& [headingRow, section] : sections) {
    if (section.rows.empty()) {
      result.errors.push_back(Line(section.headingLine) + "a heading with no rows under it");
      return result;
    }
    // The heading itself does not say which screen it is for, so the first row under it decides;
    // CheckSection then holds the other rows to that name.
    const CsvRow& firstRow = *section.rows.front();
    const std::string screenName = Trimmed(firstRow.fields.front());
    const int code = ScreenCodeByName(screenName);
    if (code == 0) {
      result.errors.push_back(Line(firstRow.line) + "unknown screen " + Quoted(screenName) +
                              "; the screens are " + ScreenNameList());
      return result;
    }
    // Two sections for one screen could give the same cell two different values, so a repeat is
    // refused. It also means that a screen code has one table in the passes below.
    if (const auto it = seen.find(code); it != seen.end()) {
      result.errors.push_back(Line(section.headingLine) + "screen " + screenName +
                              " appears a second time (first at line " +
                              std::to_string(it->second) + ")");
      return result;
    }
    seen[code] = section.headingLine;
    TableModel table = BuildTableModel(state, state.image, code);
    std::string fault = CheckHeading(*headingRow, table);
    if (fault.empty()) fault = CheckSection(section, table, state.tables.Screen(code).rowCount);
    if (!fault.empty()) {
      result.errors.push_back(fault);
      return result;
    }
    // Keeps a pointer into sections, which must not grow from here on, as that could move its
    // elements.
    tables.push_back({&section, std::move(table)});
  }

  // The values: every cell that differs from what the image shows goes through the codec.
  MemoryImage work = state.image;
  std::vector<ChangedCell> mustStand;  // every cell whose value differs from the file's
  int stored = 0;
  auto valueError = [&result](int line, const std::string& message) {
    if (result.errors.size() < kMostValueErrors) result.errors.push_back(Line(line) + message);
  };
  for (const auto& [section, table] : tables) {
    const int code = table.screenCode;
    const CodecContext context = MakeCodecContext(state, code);
    const std::vector<FieldDef>& fields = state.tables.Fields(code);
    for (size_t r = 0; r < section->rows.size(); ++r) {
      const CsvRow& row = *section->rows[r];
      const int rowIndex = static_cast<int>(r);
      for (size_t c = 0; c < table.columns.size(); ++c) {
        const int f = table.columns[c].field;
        if (f < 0) continue;
        const std::string value = Trimmed(row.fields[c + 1]);
        // Compared with the table built before anything was stored, so a cell the user left alone
        // is not written back, even if an earlier cell has meanwhile changed what it shows.
        if (value == Utf8FromCp437(table.cells[r][c].text)) continue;
        const FieldDef& field = fields[static_cast<size_t>(f)];
        const std::string name = CellName(table, rowIndex, static_cast<int>(c));
        int width = field.width;
        std::string cellText = DisplayField(work, context, field.fieldCode, rowIndex, width);
        const std::string shown = Trimmed(cellText);
        // An earlier cell of the CSV may have brought this one to its value already.
        if (Utf8FromCp437(shown) == value) {
          // Nothing is stored and the cell is not counted as changed, but its value must still
          // hold at the end like the stored ones.
          mustStand.push_back({code, rowIndex, c, value, row.line});
          continue;
        }
        // A cell that shows nothing but dashes does not apply to its row. The test for empty comes
        // first because find_first_not_of gives npos for an empty text too.
        if (!shown.empty() && shown.find_first_not_of('-') == std::string::npos) {
          valueError(row.line, name + ": " + Quoted(value) +
                                   " cannot be set: the cell does not apply to this row");
          continue;
        }
        // Asked before the store, so that the messages describe the cell as it was when the value
        // was offered.
        const CellInput input = DescribeCellInput(work, context, field.fieldCode, rowIndex);
        const CellStore store = StoreCellText(work, context, field.fieldCode, rowIndex, value);
        width = field.width;
        const std::string now =
            Utf8FromCp437(Trimmed(DisplayField(work, context, field.fieldCode, rowIndex, width)));
        // There are two ways to fail: the codec refuses the value, or takes it but the cell then
        // shows something else. The second is found by displaying the cell again and comparing by
        // meaning, so "7" that comes out as "07" passes.
        if (!store.stored) {
          valueError(row.line, name + ": " + Quoted(value) + " " +
                                   RefusalText(store.refusal, input, Utf8FromCp437(shown)));
        } else if (!SameCellValue(now, value)) {
          valueError(row.line, name + ": " + Quoted(value) +
                                   " is refused by the cell's checks (range and form; it takes " +
                                   Takes(input) + "); the cell keeps " + Quoted(now) +
                                   " (the cell takes " + input.rule + ")");
        } else {
          mustStand.push_back({code, rowIndex, c, value, row.line});
          ++stored;
        }
      }
    }
  }
  // A cell can show memory that a later cell of the CSV changed again (the free channel
  // frequencies appear on two screens): every changed value must still stand at the end.
  for (const ChangedCell& cell : mustStand) {
    // After a value error this pass adds nothing, as the import has failed already. It also stops
    // the pass at the first value found overwritten.
    if (!result.errors.empty()) break;
    for (const auto& [section, table] : tables) {
      if (table.screenCode != cell.screenCode) continue;
      const FieldDef& field = state.tables.Fields(
          cell.screenCode)[static_cast<size_t>(table.columns[cell.column].field)];
      int width = field.width;
      const std::string now = Utf8FromCp437(Trimmed(DisplayField(
          work, MakeCodecContext(state, cell.screenCode), field.fieldCode, cell.row, width)));
      if (!SameCellValue(now, cell.value)) {
        valueError(cell.line, CellName(table, cell.row, static_cast<int>(cell.column)) + ": " +
                                  Quoted(cell.value) +
                                  " was changed again by another cell of the CSV that shows the "
                                  "same memory; it now shows " +
                                  Quoted(now));
      }
    }
  }
  // The working copy may hold values stored before a later one failed, so it is taken over as a
  // whole or not at all.
  if (result.errors.empty()) {
    state.image = work;
    result.changedCells = stored;
  }
  return result;
}

}  // namespace sw7240
