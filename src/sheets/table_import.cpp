// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/table_import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "base/cp437.h"
#include "base/text.h"
#include "radio/cell_values.h"
#include "sheets/screen_names.h"
#include "sheets/table_cells.h"
#include "tables/table_view.h"

namespace sw7240 {

namespace {

// Applies the sections of a CSV or workbook to the radio's image, all or nothing.
// SectionsOfRecords groups flat records under their headings; ImportSections then checks each
// section's shape with CheckSection and stops at the first fault there. Only after that does it
// try the values in file order on a copy of the image, gathering value errors up to this limit,
// and it looks for changes that undo one another before the copy replaces state.image.
// LikelyScreens stands apart: it guesses which screen a set of rows belongs to.
constexpr size_t kMostValueErrors = 50;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// "h:mm" or "-h:mm", as a time difference shows.
bool LooksLikeTimeDifference(std::string_view s) {
  if (s.starts_with("-")) s.remove_prefix(1);
  const size_t colon = s.find(':');
  // The length test demands exactly two characters after the colon: "-5:30" without its sign has
  // the colon at 1 and 4 characters, 1 + 3.
  return colon != std::string_view::npos && colon > 0 && AllDigits(s.substr(0, colon)) &&
         s.size() == colon + 3 && AllDigits(s.substr(colon + 1));
}

// What a spreadsheet makes of a negative time difference it took for a duration: "-05:30:00"
// or "-5:30:00" (LibreOffice's "Detect special numbers").
bool LooksLikeDuration(std::string_view s) {
  s = TrimmedView(s);
  if (!s.starts_with("-")) return false;
  s.remove_prefix(1);
  const size_t first = s.find(':');
  // The length is tested before s[first + 3] is read, which keeps that index inside the text. For
  // "-05:30:00" the rest after the sign is 8 characters with the colon at 2, 2 + 6, and the second
  // colon at 5.
  return first != std::string_view::npos && first > 0 && first <= 3 &&
         AllDigits(s.substr(0, first)) && s.size() == first + 6 && s[first + 3] == ':' &&
         AllDigits(s.substr(first + 1, 2)) && AllDigits(s.substr(first + 4));
}

// What a spreadsheet makes of a time difference it took for a time of day: "18:30:00",
// "6:30 PM", "2024-01-05 18:30", or "18:30" with more hours than a time difference has.
bool LooksLikeTimeOfDay(std::string_view s) {
  std::string upper = NormalizedText(s);
  bool clock = false;
  if (upper.ends_with(" AM") || upper.ends_with(" PM")) {
    // With AM or PM cut off, "6:30 PM" leaves "6:30", and `clock` remembers that a small hour is a
    // time of day all the same.
    upper.resize(upper.size() - 3);
    clock = true;
  }
  const size_t space = upper.find(' ');  // a date before the time
  if (space != std::string::npos) {
    upper = upper.substr(space + 1);
    clock = true;
  }
  const size_t first = upper.find(':');
  if (first == std::string::npos || first == 0 || first > 2 || !AllDigits(upper.substr(0, first))) {
    return false;
  }
  const std::string_view rest = std::string_view(upper).substr(first + 1);
  if (rest.size() == 5 && rest[2] == ':' && AllDigits(rest.substr(0, 2)) &&
      AllDigits(rest.substr(3))) {
    return true;  // with seconds
  }
  // Without AM, PM or a date, only the hour can tell: "18:30" passes because 18 is over 13, while
  // "13:30" and "5:30" may be real time differences. The hour has one or two digits by now, so
  // stoi cannot overflow.
  return rest.size() == 2 && AllDigits(rest) && (clock || std::stoi(upper.substr(0, first)) > 13);
}

// A decimal number as digits before and after the point, without the zeros that do not count.
std::optional<std::string> DecimalValue(std::string_view s) {
  const size_t point = s.find('.');
  // Without a point, `point` is npos and the whole text becomes the whole part.
  std::string whole(s.substr(0, point));
  std::string fraction(point == std::string_view::npos ? std::string_view() : s.substr(point + 1));
  // A lone point or an empty text is no number, and a sign fails the digit test; one side of the
  // point may be empty, as in ".5".
  if ((whole.empty() && fraction.empty()) || (!whole.empty() && !AllDigits(whole)) ||
      (!fraction.empty() && !AllDigits(fraction))) {
    return std::nullopt;
  }
  // For a whole part of zeros only, find_first_not_of gives npos, and the minimum with the size
  // erases all of it. "0156.0250" ends as "156.025" and "156" as "156.", so the point is always
  // there to keep the two parts apart.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return whole + "." + fraction;
}

// Whether a value says what the file holds in other words: letter case and blanks, or, for a
// value with decimals (a frequency, also one outside the range a cell takes), the same number.
// Other whole numbers are compared as written.
bool SameMeaning(std::string_view value, std::string_view held) {
  if (NormalizedText(value) == NormalizedText(held)) return true;
  // An identity of ten digits whose leading zeros a spreadsheet dropped, reading it as a number.
  const std::string digits = Trimmed(value);
  // Pads the given digits back to ten: "123456789" gets one zero and equals a held "0123456789".
  // Only a held text of exactly ten digits is treated this way.
  if (held.size() == 10 && AllDigits(held) && AllDigits(digits) && digits.size() < held.size() &&
      std::string(held.size() - digits.size(), '0') + digits == held) {
    return true;
  }
  // The point in the held text decides whether numbers are compared by value. A held "156.0250"
  // matches "156.025", but a held "16" does not match "016".
  if (held.find('.') == std::string_view::npos) return false;
  const std::optional<std::string> a = DecimalValue(Trimmed(value));
  const std::optional<std::string> b = DecimalValue(Trimmed(held));
  return a && b && *a == *b;
}

// The first character of a value beyond ASCII, which no cell takes, named so that it can be
// found ("U+2212 MINUS SIGN"), with what to type instead; "" for a value of ASCII only.
std::string BeyondAscii(std::string_view utf8) {
  // Characters easily mistaken for a plain hyphen; they get advice of their own, since the quoted
  // value would look right to the user.
  static constexpr struct {
    char32_t code;
    std::string_view name;
  } kDashes[] = {
      {0x00AD, "SOFT HYPHEN"},
      {0x2010, "HYPHEN"},
      {0x2011, "NON-BREAKING HYPHEN"},
      {0x2012, "FIGURE DASH"},
      {0x2013, "EN DASH"},
      {0x2014, "EM DASH"},
      {0x2015, "HORIZONTAL BAR"},
      {0x2043, "HYPHEN BULLET"},
      {0x2212, "MINUS SIGN"},
      {0xFE58, "SMALL EM DASH"},
      {0xFE63, "SMALL HYPHEN-MINUS"},
      {0xFF0D, "FULLWIDTH HYPHEN-MINUS"},
  };
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Character ch = Utf8CharacterAt(utf8, i);
    // Bytes that do not decode have no character to show, so the message gives the byte in hex and
    // blames the file's character set.
    if (!ch.code) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[i]));
      return "holds the byte " + std::string(byte) +
             ", which is not UTF-8 text: save the file again with the character set UTF-8";
    }
    if (*ch.code >= 0x80) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*ch.code));
      for (const auto& dash : kDashes) {
        if (dash.code == *ch.code) {
          return "holds " + std::string(code) + " " + std::string(dash.name) +
                 ", not a plain \"-\"; type a plain \"-\" (a spreadsheet or a word processor "
                 "may have put the other one there)";
        }
      }
      // The character is quoted as its own UTF-8 bytes, ch.length of them, so that a multi-byte
      // character is not cut.
      return "holds " + std::string(code) + " (\"" + std::string(utf8.substr(i, ch.length)) +
             "\"), a character beyond ASCII, which no cell takes";
    }
    i += ch.length;
  }
  return {};
}

// The image's texts are CP437 and the file's are UTF-8; held values go through here before the two
// are compared or quoted together.
std::string TrimmedUtf8(const std::string& cp437) { return Utf8FromCp437(Trimmed(cp437)); }

// The first cell past `count` that holds something; spreadsheets pad every record to the
// widest section with empty fields, which are no harm.
const ImportCell* BeyondColumns(const std::vector<ImportCell>& cells, size_t count) {
  for (size_t i = count; i < cells.size(); ++i) {
    // A formula counts as content even when its result is blank.
    if (!Trimmed(cells[i].text).empty() || cells[i].formula) return &cells[i];
  }
  return nullptr;
}

std::vector<std::string> HeadingsOf(const TableModel& table) {
  std::vector<std::string> headings;
  for (const TableColumn& column : table.columns) headings.push_back(column.heading);
  return headings;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string all;
  for (const std::string& w : words) all += (all.empty() ? "" : ",") + w;
  return all;
}

// Checks a section against its screen: headings, rows, labels. Returns the first fault.
std::string CheckSection(const ImportSection& section, const TableModel& table, int rowCount) {
  const std::string name(ScreenNameByCode(table.screenCode));
  const std::vector<std::string> headings = HeadingsOf(table);
  // Works on a copy so that blank headings past the screen's width can be dropped. A blank one
  // within the width stays and fails the comparison of names below.
  std::vector<std::string> given = section.heading;
  while (given.size() > headings.size() && Trimmed(given.back()).empty()) given.pop_back();
  if (given.size() != headings.size()) {
    return section.where + ": the heading names " + std::to_string(given.size()) +
           " columns; screen " + name + " has " + std::to_string(headings.size()) + ": " +
           Joined(headings);
  }
  for (size_t c = 0; c < headings.size(); ++c) {
    if (UpperCased(Trimmed(given[c])) != UpperCased(headings[c])) {
      return section.where + ": the heading " + Quoted(Trimmed(given[c])) + " should be " +
             Quoted(headings[c]) + " on screen " + name + " (its headings are " + Joined(headings) +
             ")";
    }
  }
  for (size_t i = 0; i < section.rows.size(); ++i) {
    const ImportRow& row = section.rows[i];
    // Rows are matched to the screen by position alone, so a surplus row has no counterpart; this
    // must come before table.cells[i] is read for the labels.
    if (static_cast<int>(i) >= rowCount) {
      return row.where + ": screen " + name + " has " + std::to_string(rowCount) +
             " rows; this is row " + std::to_string(i + 1);
    }
    // Guarantees a cell for each column of the screen, which the label check below and the value
    // pass in ImportSections rely on when they index row.cells. Surplus cells are left to
    // BeyondColumns.
    if (row.cells.size() < headings.size()) {
      return row.where + ": " + std::to_string(row.cells.size()) +
             " columns after the screen "
             "name; screen " +
             name + " has " + std::to_string(headings.size());
    }
    if (UpperCased(Trimmed(row.screenName)) != UpperCased(name)) {
      return row.where + ": a row of screen " + Quoted(Trimmed(row.screenName)) +
             " under the heading of screen " + name + " (" + section.where +
             "); each screen needs its own heading";
    }
    for (size_t c = 0; c < table.columns.size(); ++c) {
      // A column with a negative field holds labels, not stored values. Its text must match
      // exactly, letter case included, because it is the proof that the rows were not sorted or
      // shifted in the spreadsheet.
      if (table.columns[c].field >= 0) continue;
      const std::string expected = Utf8FromCp437(table.cells[i][c].text);
      const std::string found = Trimmed(row.cells[c].text);
      if (found != expected) {
        return row.cells[c].where + ": " + table.columns[c].heading + " is " + Quoted(found) +
               ", but row " + std::to_string(i + 1) + " of screen " + name + " is " +
               Quoted(expected) + " (the labels name the rows and cannot be changed)";
      }
    }
  }
  // A section must bring every row of its screen, even when only one changed. With no rows at all
  // the message falls back to the place of the heading.
  if (static_cast<int>(section.rows.size()) < rowCount) {
    const std::string& last = section.rows.empty() ? section.where : section.rows.back().where;
    return last + ": screen " + name + " has " + std::to_string(rowCount) + " rows, the " +
           (section.where.starts_with("sheet") ? "sheet" : "CSV") + " only " +
           std::to_string(section.rows.size());
  }
  return {};
}

// A cell of the file that asks for a change, with what it must show once stored.
struct ChangedCell {
  int screenCode = 0;
  int fieldCode = 0;
  int row = 0;
  // Points into the parts of ImportSections, as `cell` points into its sections; neither is owned,
  // so an entry must not outlive that call.
  const TableModel* table = nullptr;
  size_t column = 0;
  const ImportCell* cell = nullptr;
  // What the file gave, trimmed, as messages quote it.
  std::string value;
  std::string shows;  // the cell's text right after it was stored
  // The bits the cell is stored in, as addresses with masks.
  std::vector<MemoryBits> memory;
};

bool SameMemory(const ChangedCell& a, const ChangedCell& b) {
  for (const MemoryBits& x : a.memory) {
    for (const MemoryBits& y : b.memory) {
      // One shared bit is enough. Masks 0x0F and 0xF0 at the same address do not meet, so two
      // cells may share a byte without being in conflict.
      if (x.address == y.address && (x.mask & y.mask) != 0) return true;
    }
  }
  return false;
}

std::string KindRefusal(const ImportCell& cell, const std::string& held) {
  // The formula is tested before the kind, so a formula whose result is a date or an error is
  // reported as a formula.
  if (cell.formula) {
    return "is the result of a formula; the import takes no formula: type the value itself";
  }
  switch (cell.kind) {
    case WorkbookValue::Kind::kError:
      return "is a spreadsheet error, not a value";
    case WorkbookValue::Kind::kDate:
      if (LooksLikeTimeDifference(held)) {
        return "is a time of day or a date, not a time difference: " +
               DamageHint("00:00:00", held, false, false);
      }
      return "is a date or a time of day, which no cell takes; format the cell as text and type "
             "the value again";
    default:
      // An empty text means the kind is no obstacle; the value itself is still to be checked.
      return {};
  }
}

}  // namespace

std::string DamageHint(std::string_view given, std::string_view held, bool takenWithZero,
                       bool takenWithPoint) {
  // The first hint that fits wins. The two time hints depend on what the file holds, while the
  // zero and comma hints depend on the caller having tried the repaired value, so they are given
  // only where the repair would be accepted.
  const std::string value = Trimmed(std::string(given));
  if (LooksLikeTimeDifference(held) && LooksLikeDuration(value)) {
    return "a spreadsheet seems to have made a duration of the time difference (-5:30 becomes "
           "-05:30:00); open the column as text and write it as hours and minutes, such as -5:30";
  }
  if (LooksLikeTimeDifference(held) && LooksLikeTimeOfDay(value)) {
    return "a spreadsheet seems to have made a time of day of the time difference (-5:30 becomes "
           "18:30:00); open the column as text and write it as hours and minutes, such as -5:30";
  }
  // For "123456789" the advice spells out "0123456789".
  if (value.size() == 9 && AllDigits(value) && takenWithZero) {
    return "this looks like an identity that lost its leading zero when a spreadsheet read it "
           "as a number; open the column as text and write all ten digits, 0" +
           value;
  }
  if (value.find(',') != std::string::npos && takenWithPoint) {
    return "a decimal comma: write the number with a point, such as 156.025";
  }
  return {};
}

bool IsBlankRecord(const std::vector<ImportCell>& cells) {
  // all_of is true for an empty list, so a record without cells is blank too; SectionsOfRecords
  // relies on this.
  return std::all_of(cells.begin(), cells.end(), [](const ImportCell& cell) {
    return Trimmed(cell.text).empty() && !cell.formula;
  });
}

bool IsScreenHeading(const std::vector<ImportCell>& cells) {
  return !cells.empty() && UpperCased(Trimmed(cells.front().text)) == "SCREEN";
}

bool SectionsOfRecords(const std::vector<ImportRecord>& records,
                       std::vector<ImportSection>& sections, std::string& error) {
  for (const ImportRecord& record : records) {
    if (IsBlankRecord(record.cells)) continue;
    if (IsScreenHeading(record.cells)) {
      ImportSection section;
      section.where = record.where;
      // Starts at 1 to leave SCREEN out, so that heading[c] and the cells of a row count the same
      // columns.
      for (size_t i = 1; i < record.cells.size(); ++i) {
        section.heading.push_back(record.cells[i].text);
      }
      sections.push_back(std::move(section));
      continue;
    }
    if (sections.empty()) {
      error = record.where + ": the first record must be a heading that begins with SCREEN";
      return false;
    }
    // front() has a cell to return here, since records without cells were passed over as blank.
    const std::string first = Trimmed(record.cells.front().text);
    ImportRow row;
    row.where = record.where;
    row.screenName = first;
    // The screen's name is taken off the front, which brings cells[0] to the screen's first
    // column.
    row.cells.assign(record.cells.begin() + 1, record.cells.end());
    ImportSection& section = sections.back();
    // The first row names the section; CheckSection later holds the other rows to that name.
    if (section.rows.empty()) section.screenName = first;
    section.rows.push_back(std::move(row));
  }
  return true;
}

std::vector<std::string> CellTexts(const std::vector<ImportCell>& cells) {
  std::vector<std::string> texts;
  for (const ImportCell& cell : cells) texts.push_back(cell.text);
  return texts;
}

std::vector<int> LikelyScreens(const ProgramState& state,
                               const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return {};
  const std::vector<std::string>& heading = rows.front();
  std::vector<int> best;
  int bestScore = 0;
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) {
    // The row names come from the image as it is now, so rows from a file with other names score
    // lower.
    const TableModel table = BuildTableModel(state, state.image, code);
    size_t headings = 0;
    for (size_t c = 0; c < table.columns.size() && c < heading.size(); ++c) {
      headings += UpperCased(Trimmed(heading[c])) == UpperCased(table.columns[c].heading) ? 1 : 0;
    }
    // More than half of the headings must match in their places: of 7 columns 4 are enough (8 >
    // 7), while of 8 columns 4 are not (8 <= 8).
    if (2 * headings <= table.columns.size()) continue;
    // The row names tell apart the screens of one layout (int and int-private).
    size_t names = 0;
    // rows[0] is the heading, so row r of the table is compared with rows[r + 1]; either side may
    // be the shorter.
    for (size_t r = 0; r + 1 < rows.size() && r < table.cells.size(); ++r) {
      const std::vector<std::string>& row = rows[r + 1];
      for (size_t c = 0; c < table.columns.size() && c < row.size(); ++c) {
        // Empty names are skipped, otherwise blank cells would count as matches and raise the
        // score.
        if (!table.columns[c].NamesRows() || table.cells[r][c].text.empty()) continue;
        names += Trimmed(row[c]) == Utf8FromCp437(table.cells[r][c].text) ? 1 : 0;
      }
    }
    const int score = static_cast<int>(headings + names);
    // A higher score drops the earlier candidates, while an equal one joins them. Scores of 12, 15
    // and 15 leave the second and third screens.
    if (score > bestScore) best.clear();
    if (score >= bestScore) {
      best.push_back(code);
      bestScore = score;
    }
  }
  return best;
}

std::string ScreenNamesText(const std::vector<int>& screenCodes) {
  std::string text;
  for (size_t i = 0; i < screenCodes.size(); ++i) {
    // Only the last name gets " or " before it: three names read "a, b or c".
    if (i > 0) text += i + 1 == screenCodes.size() ? " or " : ", ";
    text += ScreenNameByCode(screenCodes[i]);
  }
  return text;
}

ImportResult ImportSections(ProgramState& state, const std::vector<ImportSection>& sections) {
  ImportResult result;
  // For faults in the shape of the file: one message ends the import, because with rows or columns
  // out of place the messages about values would mean little.
  auto stop = [&result](std::string message) {
    result.errors.push_back(std::move(message));
    return result;
  };
  // Every section against its screen, as the image shows the screen now.
  struct Part {
    // The section stays the caller's; the table is the part's own and shows the image before any
    // value is stored.
    const ImportSection* section;
    TableModel table;
  };
  std::vector<Part> parts;
  std::map<int, std::string> seen;  // screen code -> where its heading is
  for (const ImportSection& section : sections) {
    const std::string name = Trimmed(section.screenName);
    const int code = ScreenCodeByName(name);
    // Must come before the unknown-screen message, which reads rows.front().
    if (section.rows.empty()) return stop(section.where + ": a heading with no rows under it");
    if (code == 0) {
      return stop(section.rows.front().where + ": unknown screen " + Quoted(name) +
                  "; the screens are " + ScreenNameList());
    }
    // The key is the code, not the name, so two spellings of one screen in different letter case
    // count as the same.
    if (const auto it = seen.find(code); it != seen.end()) {
      return stop(section.where + ": screen " + name + " appears a second time (first at " +
                  it->second + ")");
    }
    seen[code] = section.where;
    TableModel table = BuildTableModel(state, state.image, code);
    const std::string fault = CheckSection(section, table, state.tables.Screen(code).rowCount);
    if (!fault.empty()) return stop(fault);
    for (const ImportRow& row : section.rows) {
      // Spreadsheet padding is let through, but a value to the right of the table is refused
      // rather than silently lost.
      if (const ImportCell* extra = BeyondColumns(row.cells, table.columns.size())) {
        return stop(extra->where + ": " + Quoted(Trimmed(extra->text)) + " lies beyond the " +
                    std::to_string(table.columns.size()) + " columns of screen " + name);
      }
    }
    parts.push_back({&section, std::move(table)});
  }

  // The values, in file order: unchanged cells are passed over, changed ones stored.
  const MemoryImage original = state.image;
  // Stores go to `work` and build on one another, while `original` stays as the measure of what
  // the file changes. state.image is not touched until the end, so an error at any point leaves it
  // as it was.
  MemoryImage work = state.image;
  std::vector<ChangedCell> changed;
  auto valueError = [&result](const std::string& message) {
    // Messages past the limit are dropped, but the list is then no longer empty, and that alone
    // blocks the import.
    if (result.errors.size() < kMostValueErrors) result.errors.push_back(message);
  };
  for (const Part& part : parts) {
    const TableModel& table = part.table;
    const int code = table.screenCode;
    const CodecContext context = MakeCodecContext(state, code);
    const std::vector<FieldDef>& fields = state.tables.Fields(code);
    for (size_t r = 0; r < part.section->rows.size(); ++r) {
      const ImportRow& row = part.section->rows[r];
      const int rowIndex = static_cast<int>(r);
      for (size_t c = 0; c < table.columns.size(); ++c) {
        const int f = table.columns[c].field;
        // Label columns have nothing to store and were compared in CheckSection.
        if (f < 0) continue;
        const int fieldCode = fields[static_cast<size_t>(f)].fieldCode;
        const ImportCell& cell = row.cells[c];
        const std::string value = Trimmed(cell.text);
        const std::string held = TrimmedUtf8(CellText(original, context, fieldCode, rowIndex));
        const std::string name = CellName(table, rowIndex, static_cast<int>(c));
        const std::string prefix = cell.where + ": " + name + ": " + Quoted(value) + " ";
        const std::string holds = "; the file holds " + Quoted(held);
        // Comes before the comparison with the held value, so a formula is refused even when its
        // result equals what the file holds.
        if (const std::string refusal = KindRefusal(cell, held); !refusal.empty()) {
          valueError(prefix + refusal + holds);
          continue;
        }
        // Compared with the original image, not with `work`: an untouched cell must not write its
        // old value over a change that an earlier cell made to the same memory.
        if (SameMeaning(value, held)) continue;
        // An earlier cell of the file may have brought this one to its value already (a row
        // whose channel changed: its LOW PWR and DUP cells), dashes included.
        const std::string now = TrimmedUtf8(CellText(work, context, fieldCode, rowIndex));
        if (SameMeaning(value, now)) continue;
        // Tested only after the comparisons, so a text with characters beyond ASCII passes when
        // the file already holds it.
        if (const std::string beyond = BeyondAscii(value); !beyond.empty()) {
          const std::string rule = DescribeCellInput(work, context, fieldCode, rowIndex).rule;
          valueError(prefix + beyond + holds + (rule.empty() ? "" : "; the cell takes " + rule));
          continue;
        }
        const std::string latin = Cp437FromUtf8(value);
        const ShownValue meaning = ShownAfter(original, context, fieldCode, rowIndex, latin);
        // Catches spellings SameMeaning does not know: if the codec would take the value and then
        // show the held text, the cell counts as unchanged.
        if (meaning.taken && TrimmedUtf8(meaning.text) == held) continue;

        // Asks `work`, so changes stored from earlier cells of the file count in whether this cell
        // applies.
        if (!CellApplies(work, context, fieldCode, rowIndex)) {
          valueError(prefix + "cannot be set: the cell does not apply to this row" + holds);
          continue;
        }
        const CellStore store = StoreCellText(work, context, fieldCode, rowIndex, latin);
        if (!store.stored) {
          std::string message = prefix + store.refusal.reason + holds;
          if (!store.refusal.rule.empty()) {
            message += "; the cell takes " + store.refusal.rule;
          }
          // Tries the value with a zero in front on the original image, so DamageHint speaks of a
          // lost zero only if the longer value would be taken.
          const bool withZero =
              ShownAfter(original, context, fieldCode, rowIndex, "0" + latin).taken;
          // The same trial with commas turned to points: "156,025" is tried as "156.025".
          std::string pointed = latin;
          for (char& ch : pointed) {
            if (ch == ',') ch = '.';
          }
          const bool withPoint = ShownAfter(original, context, fieldCode, rowIndex, pointed).taken;
          const std::string hint = DamageHint(value, held, withZero, withPoint);
          valueError(message + (hint.empty() ? "" : " (" + hint + ")"));
          continue;
        }
        ChangedCell entry;
        entry.screenCode = code;
        entry.fieldCode = fieldCode;
        entry.row = rowIndex;
        // The pointer stays valid because `parts` is complete before this pass and does not grow
        // again.
        entry.table = &table;
        entry.column = c;
        entry.cell = &cell;
        entry.value = value;
        // Read back right after the store and kept untrimmed; the check below compares it with the
        // cell's text after all stores.
        entry.shows = CellText(work, context, fieldCode, rowIndex);
        entry.memory = CellMemory(context, fieldCode, rowIndex);
        changed.push_back(std::move(entry));
      }
    }
  }
  // Two changes to the same memory (a free channel's frequency on the INT and the USA screen)
  // must say the same: the later one would undo the earlier.
  for (size_t i = 0; i < changed.size() && result.errors.empty(); ++i) {
    // The loop runs only while there are no errors, so it is skipped after a refused value and
    // ends at the first conflict it reports.
    const ChangedCell& a = changed[i];
    const std::string now =
        CellText(work, MakeCodecContext(state, a.screenCode), a.fieldCode, a.row);
    // If two cells share memory and the file sets 156.025 and then 156.050, the first shows
    // 156.050 at the end and fails here. Had the second said 156.025 as well, the texts would
    // agree.
    if (now == a.shows) continue;
    bool named = false;
    // Only later entries are searched, since an earlier store cannot have undone this one.
    for (size_t j = i + 1; j < changed.size() && !named; ++j) {
      const ChangedCell& b = changed[j];
      if (!SameMemory(a, b)) continue;
      valueError(a.cell->where + ": " + CellName(*a.table, a.row, static_cast<int>(a.column)) +
                 ": " + Quoted(a.value) + " and " + b.cell->where + ": " +
                 CellName(*b.table, b.row, static_cast<int>(b.column)) + ": " + Quoted(b.value) +
                 " are two different changes to the same memory; change one of them only");
      named = true;
    }
    if (!named) {
      // No later change shares bits with this cell, yet its text moved, so the message can only
      // say what it shows now.
      valueError(a.cell->where + ": " + CellName(*a.table, a.row, static_cast<int>(a.column)) +
                 ": " + Quoted(a.value) +
                 " was changed again by another cell of the file; it now shows " +
                 Quoted(TrimmedUtf8(now)));
    }
  }
  if (!result.errors.empty()) return result;
  // Changes that leave the bytes as they were count as none: changedCells stays 0.
  if (work.Raw() == original.Raw()) return result;  // nothing to write
  // The one place where the import alters the state, reached only with an empty error list.
  state.image = work;
  result.changedCells = static_cast<int>(changed.size());
  return result;
}

}  // namespace sw7240
