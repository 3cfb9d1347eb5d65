// SPDX-License-Identifier: GPL-3.0-or-later
#include "tables/screen_def.h"

#include <algorithm>
#include <cstdint>

#include "base/cp437.h"
#include "base/definition_data.h"
#include "base/text.h"

namespace sw7240 {

namespace {

// Reads table screens from a definition text into the structures that describe them. ReadTableSet
// reads the list of screens, then the stored definitions through ReadStoredDefinition, and last
// gives each screen the definition it names by number. The order of the reads is the format
// itself: moving or dropping one shifts all that follow. Out-of-range numbers are clamped and
// entries naming an unknown screen or definition are skipped, while CheckScreenDef separately
// lists the rules a finished definition breaks.
struct FrameCharacter {
  uint8_t cp437;
  char ascii;
};

// The fifteen box-drawing characters the screens use, in the order they are replaced.
constexpr FrameCharacter kFrameCharacters[] = {
    {0xC9, '+'}, {0xCB, '+'}, {0xD1, '+'}, {0xBB, '+'}, {0xCC, '+'},
    {0xCE, '+'}, {0xD8, '+'}, {0xB9, '+'}, {0xC8, '+'}, {0xCA, '+'},
    {0xCF, '+'}, {0xBC, '+'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},
};

// Pads with blanks or cuts, so that a line has exactly this many characters and can be indexed by
// column.
std::string Fit(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// One run of "#" in the field line; the column counts from 1.
struct FieldRun {
  int column;
  int width;
  int code;
};

// The columns of a column line: runs of "N" (naming the rows) and of "V" (values). A value
// column shows the field that lies in it; its heading is what the heading lines hold over it.
std::vector<TableColumn> ReadColumns(const std::string& columnLine, const ScreenDef& def,
                                     const std::vector<FieldRun>& fields) {
  std::vector<TableColumn> columns;
  // Marks past the line width are ignored, which keeps the substr on the fitted frame lines in
  // range.
  const size_t end = std::min(columnLine.size(), static_cast<size_t>(kLineWidth));
  for (size_t p = 0; p < end;) {
    const char mark = columnLine[p];
    if (mark != 'N' && mark != 'V') {
      ++p;
      continue;
    }
    TableColumn column;
    column.first = static_cast<int>(p) + 1;
    while (p < end && columnLine[p] == mark) ++p;
    // p is now one past the run, which equals its last column counted from 1: "NNN" at offset 2
    // gives first 3 and last 5.
    column.last = static_cast<int>(p);
    for (int line = 2; line < def.headerLines; ++line) {
      const std::string& text = def.frameLines[static_cast<size_t>(line)];
      const std::string part =
          Trimmed(text.substr(static_cast<size_t>(column.first - 1),
                              static_cast<size_t>(column.last - column.first + 1)));
      if (part.empty()) continue;
      // Parts are joined by a blank unless the text so far ends in a hyphen: "Start" and "time"
      // give "Start time", "Num-" and "ber" give "Num-ber".
      if (!column.heading.empty() && column.heading.back() != '-') column.heading += ' ';
      column.heading += part;
    }
    if (column.heading.empty()) column.heading = "VALUE";
    // A field belongs to the column its first character lies in. If several lie in one column the
    // last is kept, and CheckScreenDef then finds the others shown nowhere.
    for (size_t f = 0; mark == 'V' && f < fields.size(); ++f) {
      if (fields[f].column >= column.first && fields[f].column <= column.last) {
        column.field = static_cast<int>(f);
      }
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace

// Replaces one byte by one byte, so columns do not shift.
std::string ToAsciiFrame(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    for (const FrameCharacter& f : kFrameCharacters) {
      // Without the cast, a signed char would hold 0xC9 as a negative number and never match.
      if (static_cast<uint8_t>(c) == f.cp437) {
        c = f.ascii;
        break;
      }
    }
  }
  return out;
}

StoredDefinition ReadStoredDefinition(DefinitionReader& reader, bool colorDisplay) {
  StoredDefinition stored;
  ScreenDef& def = stored.def;
  // Numbers far outside any screen are cut, so that no sum of them can overflow.
  auto number = [&reader](int low, int high) { return std::clamp(reader.ReadInt(), low, high); };
  def.firstLine = number(-999, 999);
  def.firstColumn = number(-999, 999);
  def.windowRow = number(-999, 999);
  def.windowColumn = number(-999, 999);
  def.windowDepth = number(-999, 999);
  def.windowWidth = number(-999, 999);
  const int cursorRow = number(-999, 999);
  def.cursorField = number(-999, 999);
  // The limit of 4 also keeps ReadColumns within the frame lines when it looks for headings.
  def.headerLines = number(0, 4);
  def.frozenWidth = number(-999, 999);
  for (int i = 1; i <= 5; ++i)
    def.frameLines[i] = Fit(Cp437FromUtf8(reader.ReadString()), kLineWidth);
  std::string fieldLine = Cp437FromUtf8(reader.ReadString());
  const std::string codeLine = Cp437FromUtf8(reader.ReadString());
  const std::string stopLine = Cp437FromUtf8(reader.ReadString());
  const std::string columnLine = reader.ReadString();

  // The fields are the runs of "#", left to right; the code line holds each one's code.
  std::vector<FieldRun> runs;
  for (size_t p = fieldLine.find('#'); p != std::string::npos; p = fieldLine.find('#', p)) {
    size_t q = 0;
    int code = 0;
    for (; p + q < fieldLine.size() && fieldLine[p + q] == '#'; ++q) {
      fieldLine[p + q] = ' ';
      const char digit = p + q < codeLine.size() ? codeLine[p + q] : ' ';
      // Characters other than digits are skipped. No digit is added once the code reaches 100000,
      // so it stays below a million and cannot overflow.
      if (digit >= '0' && digit <= '9' && code < 100000) code = code * 10 + (digit - '0');
    }
    // A run reaching past the 80 characters of a line keeps only what lies inside.
    const int column = static_cast<int>(p) + 1;
    // A run of 4 starting in column 79 keeps a width of 80 - 79 + 1 = 2; one starting past column
    // 80 is dropped.
    if (column <= kLineWidth)
      runs.push_back({column, std::min(static_cast<int>(q), kLineWidth - column + 1), code});
    p += q;
  }
  std::vector<int> stops;
  for (size_t p = 0; p < stopLine.size(); ++p) {
    if (stopLine[p] == '*') stops.push_back(static_cast<int>(p) + 1);
  }
  def.frameLines[6] = Fit(fieldLine, kLineWidth);
  def.rowCount = number(0, 250);
  def.fieldCount = static_cast<int>(runs.size());
  def.cursorLine = def.headerLines + cursorRow;
  if (!colorDisplay) {
    for (int i = 1; i <= 6; ++i) def.frameLines[i] = ToAsciiFrame(def.frameLines[i]);
  }

  stored.columns = ReadColumns(columnLine, def, runs);

  // The text may end early, so fewer rows than rowCount can be stored.
  for (int i = 0; i < def.rowCount && !reader.AtEnd(); ++i) {
    const std::string row = Cp437FromUtf8(reader.ReadString());
    stored.rows.push_back(colorDisplay ? row : ToAsciiFrame(row));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    FieldDef field;
    field.column = runs[i].column;
    field.width = runs[i].width;
    field.fieldCode = runs[i].code;
    // Field i runs from stop i to one past stop i + 1: stops 1, 20 and 40 give 1-21 and 20-41. A
    // field with no following stop gets equal stops, which CheckScreenDef reports, so n fields
    // need n + 1 stops.
    field.leftStop = i < stops.size() ? stops[i] : 1;
    field.rightStop = i + 1 < stops.size() ? stops[i + 1] + 1 : field.leftStop;
    stored.fields.push_back(field);
  }
  return stored;
}

TableSet ReadTableSet(std::string_view text, bool colorDisplay) {
  struct ScreenEntry {
    int code;
    int definition;
    std::string title;
  };
  DefinitionReader reader(text);
  std::vector<ScreenEntry> entries;
  const int screenCount = reader.ReadInt();
  // The count comes from the text, so the loop also ends with the text.
  for (int i = 0; i < screenCount && !reader.AtEnd(); ++i) {
    ScreenEntry e;
    e.code = reader.ReadInt();
    e.definition = reader.ReadInt();
    e.title = reader.ReadString();
    entries.push_back(e);
  }
  std::vector<StoredDefinition> stored;
  // The cap also bounds the definition numbers accepted below, which index the arrays of the set.
  while (!reader.AtEnd() && stored.size() < kStoredDefinitionCount) {
    stored.push_back(ReadStoredDefinition(reader, colorDisplay));
  }

  TableSet set;
  for (const ScreenEntry& e : entries) {
    if (!TableSet::IsTableCode(e.code) || e.definition < 1 ||
        e.definition > static_cast<int>(stored.size())) {
      continue;
    }
    const StoredDefinition& source = stored[static_cast<size_t>(e.definition - 1)];
    ScreenDef& def = set.Screen(e.code);
    def = source.def;
    def.definition = e.definition;
    // The title override goes on after any ASCII replacement, over characters 3 to 5.
    std::string& top = def.frameLines[1];
    for (size_t i = 0; i < e.title.size() && 2 + i < top.size(); ++i) top[2 + i] = e.title[i];
    // Fields, row texts and columns are stored by definition number, so screens naming the same
    // definition share them. The ScreenDef above is a copy for each screen code, with its own
    // title and cursor.
    set.fields[static_cast<size_t>(e.definition - 1)] = source.fields;
    set.rowTexts[static_cast<size_t>(e.definition - 1)] = source.rows;
    set.columns[static_cast<size_t>(e.definition - 1)] = source.columns;
  }
  return set;
}

// Collects every broken rule instead of stopping at the first; an empty result means none was
// found. A message can repeat, once for each field or column at fault.
std::vector<std::string> CheckScreenDef(const ScreenDef& def, const std::vector<FieldDef>& fields,
                                        const std::vector<TableColumn>& columns) {
  std::vector<std::string> problems;
  auto require = [&problems](bool ok, const char* what) {
    if (!ok) problems.emplace_back(what);
  };
  require(def.definition >= 1, "no stored definition");
  require(def.fieldCount == static_cast<int>(fields.size()) && def.fieldCount >= 1,
          "field count does not match the fields");
  require(def.headerLines >= 1 && def.headerLines <= 4, "header lines outside 1-4");
  // With 4 header lines, 250 rows just pass: 4 + 250 + 1 = 255.
  require(def.rowCount >= 1 && def.headerLines + def.rowCount + 1 <= 255, "row count");
  require(def.windowDepth <= def.headerLines + def.rowCount, "window deeper than the table");
  // The depth includes the header lines, so 4 of them need a depth of at least 5.
  require(def.windowDepth > def.headerLines, "window shows no data row");
  require(def.cursorLine > def.headerLines && def.cursorLine <= def.headerLines + def.rowCount,
          "cursor row outside the data rows");
  require(def.cursorField >= 1 && def.cursorField <= def.fieldCount, "cursor field");
  // The window's last row is windowRow + windowDepth - 1, so it may reach row 23 at most.
  require(def.windowRow >= 1 && def.windowRow + def.windowDepth <= 24, "window rows");
  require(def.windowColumn >= 1 && def.windowColumn + def.windowWidth - 1 <= 80, "window columns");
  require(def.frozenWidth >= 0 && def.frozenWidth < def.windowWidth, "frozen width");
  require(def.firstLine >= 1 && def.firstColumn >= 1, "scroll positions");
  for (const FieldDef& f : fields) {
    require(f.column > def.frozenWidth && f.width >= 1 && f.width <= 10 &&
                f.column + f.width - 1 <= kLineWidth,
            "field outside the line");
    require(f.leftStop >= 1 && f.rightStop > f.leftStop, "field stops");
  }
  // Every field shows in a value column of its own, and a column names the rows first.
  std::vector<int> shown(fields.size(), 0);
  for (size_t c = 0; c < columns.size(); ++c) {
    const TableColumn& column = columns[c];
    if (column.field >= 0 && static_cast<size_t>(column.field) < fields.size()) {
      const FieldDef& f = fields[static_cast<size_t>(column.field)];
      require(f.column + f.width - 1 <= column.last, "field wider than its column");
      ++shown[static_cast<size_t>(column.field)];
    }
    // Compares neighbours only, which is enough to require that the columns run left to right
    // without sharing a character.
    require(c == 0 || columns[c - 1].last < column.first, "columns overlap");
  }
  require(!columns.empty() && columns.front().NamesRows(), "no column names the rows");
  // A count of 0 means that no column shows the field, and 2 or more that several do.
  require(std::all_of(shown.begin(), shown.end(), [](int n) { return n == 1; }),
          "a field in no value column of its own");
  return problems;
}

}  // namespace sw7240
