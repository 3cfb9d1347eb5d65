// SPDX-License-Identifier: GPL-3.0-or-later
// The table screens as the program holds them: records built from the definition data
// (data/screens.txt) by tables/screen_def.h.
//
// Six stored definitions make the nine table screens 61-69. A definition gives the window
// on the console, the frame and heading lines, the editable fields (runs of "#" in its field
// line, with the codec's field code under each run and the scroll stops of its stop line)
// and the fixed text of every data row. Screens made from the same definition (the INT and
// USA variants) share its fields and row texts but keep their own cursor and scroll
// positions, so every screen reopens where the user left it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sw7240 {

inline constexpr int kFirstTableCode = 61;
inline constexpr int kLastTableCode = 69;
inline constexpr int kTableScreenCount = kLastTableCode - kFirstTableCode + 1;
inline constexpr int kStoredDefinitionCount = 6;
inline constexpr int kLineWidth = 80;

struct FieldDef {
  int column = 1;  // first character of the field in a table line (1-based)
  int width = 1;
  int leftStop = 1;  // scroll stops: the i-th and (i+1)-th "*" of the stop line (+1)
  int rightStop = 1;
  int fieldCode = 0;  // what the codec knows the field by
  bool operator==(const FieldDef&) const = default;
};

using RowTexts = std::vector<std::string>;  // row 1 at index 0

// A column of a table as the user reads it: the characters it spans in a table line, its
// heading, and the field of the screen it shows (-1 for a column that names the rows, such
// as the channel numbers and the setting titles).
struct TableColumn {
  int first = 1;
  int last = 1;
  std::string heading;  // "CH No.", "LOCK-OUT", "RX FREQ. [MHz]"; "VALUE" when blank
  int field = -1;       // index in the screen's FieldDefs
  bool NamesRows() const { return field < 0; }
  bool operator==(const TableColumn&) const = default;
};

struct ScreenDef {
  int firstLine = 1;    // vertical scroll: line firstLine + headerLines is right under the header
  int firstColumn = 1;  // horizontal scroll: the scrolled part starts at frozenWidth + firstColumn
  int headerLines = 4;
  int frozenWidth = 0;
  int rowCount = 0;
  int fieldCount = 0;
  int cursorLine = 1;   // line index of the cursor row: headerLines + 1 .. headerLines + rowCount
  int cursorField = 1;  // 1 .. fieldCount
  // 1-5 the frame and heading lines, 6 the blank-row template; 80 characters each.
  std::array<std::string, 7> frameLines{};
  int windowColumn = 1;
  int windowRow = 1;
  int windowWidth = kLineWidth;
  int windowDepth = 1;
  int definition = 0;  // which stored definition (1-6) the screen was made from
};

struct LastHighlight {
  int row = 0;
  int column = 0;
  int width = 0;
};

// The nine screens with the fields and row texts of their definitions, and the editors'
// program-wide state.
struct TableSet {
  std::array<ScreenDef, kTableScreenCount> screens{};
  // By stored definition: the screens of one definition share them.
  std::array<std::vector<FieldDef>, kStoredDefinitionCount> fields{};
  std::array<RowTexts, kStoredDefinitionCount> rowTexts{};
  std::array<std::vector<TableColumn>, kStoredDefinitionCount> columns{};
  LastHighlight lastHighlight;
  bool overwriteMode = false;  // the line editor's mode; Ins toggles it

  static bool IsTableCode(int code) { return code >= kFirstTableCode && code <= kLastTableCode; }
  // The screen of a table code; out-of-range codes give the Memory channel screen.
  ScreenDef& Screen(int code) { return screens[Index(code)]; }
  const ScreenDef& Screen(int code) const { return screens[Index(code)]; }
  std::vector<FieldDef>& Fields(int code) { return fields[DefinitionIndex(code)]; }
  const std::vector<FieldDef>& Fields(int code) const { return fields[DefinitionIndex(code)]; }
  const RowTexts& Rows(int code) const { return rowTexts[DefinitionIndex(code)]; }
  const std::vector<TableColumn>& Columns(int code) const { return columns[DefinitionIndex(code)]; }

 private:
  static size_t Index(int code) {
    return IsTableCode(code) ? static_cast<size_t>(code - kFirstTableCode) : 0;
  }
  size_t DefinitionIndex(int code) const {
    const int d = Screen(code).definition;
    return d >= 1 && d <= kStoredDefinitionCount ? static_cast<size_t>(d - 1) : 0;
  }
};

}  // namespace sw7240
