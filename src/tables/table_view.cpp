// SPDX-License-Identifier: GPL-3.0-or-later
#include "tables/table_view.h"

#include <algorithm>

#include "base/definition_data.h"
#include "tables/screen_def.h"
#include "ui/cells.h"

namespace sw7240 {

namespace {

std::string Blank() { return std::string(kLineWidth, ' '); }

// Writes `text` over positions column .. column + width - 1 of lines[index] (padded or cut).
void WriteCell(std::vector<std::string>& lines, int index, int column, int width,
               const std::string& text) {
  // Index 0 does not count as a line, and an empty list gives 0 instead of -1.
  const int count = std::max(0, static_cast<int>(lines.size()) - 1);
  if (index < 1 || index > count || column < 1 || width < 1) return;
  std::string& line = lines[static_cast<size_t>(index)];
  line.resize(kLineWidth, ' ');
  const std::string cell = FitCell(text, width);
  for (int i = 0; i < width && column + i <= kLineWidth; ++i) {
    line[static_cast<size_t>(column - 1 + i)] = cell[static_cast<size_t>(i)];
  }
}

}  // namespace

int WidthInLine(const FieldDef& field, int width) {
  // At column 78 a width of 5 becomes 3. Past column 80 it becomes 0, and WriteCell then writes
  // nothing.
  return std::clamp(width, 0, std::max(0, kLineWidth - field.column + 1));
}

void LoadTableScreens(ProgramState& state) {
  TableSet loaded = ReadTableSet(DefinitionTableText("screens"), state.colorDisplay);
  // These two live in the table set but do not come from the definitions, so they are carried
  // over; cursor and scroll positions go back to their defined values.
  loaded.lastHighlight = state.tables.lastHighlight;
  loaded.overwriteMode = state.tables.overwriteMode;
  state.tables = std::move(loaded);
}

int ScreenLineCount(const ProgramState& state) {
  return std::max(0, static_cast<int>(state.screenLines.size()) - 1);
}

std::string ScreenLine(const ProgramState& state, int index) {
  if (index < 1 || index > ScreenLineCount(state)) return Blank();
  std::string line = state.screenLines[static_cast<size_t>(index)];
  line.resize(kLineWidth, ' ');
  return line;
}

std::string VisibleLine(const ScreenDef& def, const std::string& line) {
  const int frozen = std::clamp(def.frozenWidth, 0, def.windowWidth);
  std::string out = line.substr(0, std::min(line.size(), static_cast<size_t>(frozen)));
  out.resize(static_cast<size_t>(frozen), ' ');
  // With 10 frozen columns and firstColumn 1 the scrolled part starts at position 11, with
  // firstColumn 5 at position 15. Positions past the line's end show as blanks, so the result
  // fills the window's width.
  const int start = def.frozenWidth + def.firstColumn;  // 1-based
  const int count = def.windowWidth - frozen;
  for (int i = 0; i < count; ++i) {
    const int p = start + i;
    out.push_back(p >= 1 && p <= static_cast<int>(line.size()) ? line[static_cast<size_t>(p - 1)]
                                                               : ' ');
  }
  return out;
}

void WriteLineCell(ProgramState& state, int index, int column, int width, const std::string& text) {
  WriteCell(state.screenLines, index, column, width, text);
}

std::vector<std::string> ComposeTableLines(const ScreenDef& def, const RowTexts& rows) {
  const int h = std::clamp(def.headerLines, 0, 4);
  const int n = std::clamp(def.rowCount, 0, 254 - h);
  // Room for the unused index 0, the header, the data rows and the bottom frame.
  std::vector<std::string> lines(static_cast<size_t>(h + n + 2), Blank());
  auto frame = [&def](int i) {
    std::string line = def.frameLines[static_cast<size_t>(i)];
    line.resize(kLineWidth, ' ');
    return line;
  };
  for (int i = 1; i <= 4 && i <= h + n + 1; ++i) lines[static_cast<size_t>(i)] = frame(i);
  lines[static_cast<size_t>(h + n + 1)] = frame(5);
  for (int r = 1; r <= n; ++r) {
    std::string line = frame(6);
    if (static_cast<size_t>(r) <= rows.size()) {
      const std::string& text = rows[static_cast<size_t>(r - 1)];
      const size_t end = text.find_last_not_of(' ');
      // The row text covers the frame only up to its last nonblank character, so blanks at its end
      // do not wipe out the column rules. Blanks inside the text do replace the frame.
      const size_t k = std::min(end == std::string::npos ? 0 : end + 1, line.size());
      line.replace(0, k, text, 0, k);
    }
    lines[static_cast<size_t>(h + r)] = line;
  }
  return lines;
}

void FillTableLines(std::vector<std::string>& lines, const ScreenDef& def,
                    std::vector<FieldDef>& fields, const MemoryImage& image,
                    const CodecContext& context) {
  const int h = def.headerLines;
  for (FieldDef& field : fields) {
    std::vector<std::string> texts;
    int width = field.width;
    for (int r = 1; r <= def.rowCount; ++r) {
      // DisplayField can change `width`, so each row starts again from the field's own width. What
      // the last row leaves is used for every row, which is why the cells are written in a second
      // pass.
      width = field.width;
      texts.push_back(DisplayField(image, context, field.fieldCode, r - 1, width));
    }
    // Stored in the caller's field list, so later users of the field see the width that was drawn.
    field.width = WidthInLine(field, width);
    for (int r = 1; r <= def.rowCount; ++r) {
      WriteCell(lines, h + r, field.column, field.width, texts[static_cast<size_t>(r - 1)]);
    }
  }
}

void BuildScreenLines(ProgramState& state, int screenCode) {
  state.screenLines =
      ComposeTableLines(state.tables.Screen(screenCode), state.tables.Rows(screenCode));
}

// BuildScreenLines must have run for the same screen, since cells outside the existing lines are
// dropped. The widths changed on the way stay in state.tables.
void FillScreenLines(ProgramState& state, int screenCode) {
  FillTableLines(state.screenLines, state.tables.Screen(screenCode),
                 state.tables.Fields(screenCode), state.image, MakeCodecContext(state, screenCode));
}

void DrawTableWindow(ProgramState& state, int screenCode) {
  const ScreenDef& def = state.tables.Screen(screenCode);
  VirtualScreen& screen = state.screen;
  const int h = def.headerLines;
  for (int j = 1; j <= h; ++j) {
    PrintInWorkArea(screen, def.windowRow + j - 1, def.windowColumn,
                    VisibleLine(def, ScreenLine(state, j)));
  }
  const int last = std::min(def.firstLine + def.windowDepth, ScreenLineCount(state));
  for (int line = def.firstLine + h; line <= last; ++line) {
    PrintInWorkArea(screen, def.windowRow + line - def.firstLine, def.windowColumn,
                    VisibleLine(def, ScreenLine(state, line)));
  }
}

int HorizontalScrollDelta(const ScreenDef& def, const std::vector<FieldDef>& fields) {
  if (def.cursorField < 1 || def.cursorField > static_cast<int>(fields.size())) return 0;
  const FieldDef& field = fields[static_cast<size_t>(def.cursorField - 1)];
  const int left = field.leftStop + def.windowColumn - def.firstColumn;
  const int right = field.rightStop + def.windowColumn - def.firstColumn;
  const int low = def.windowColumn + def.frozenWidth;
  const int high = def.windowColumn + def.windowWidth;
  int delta = 0;
  // Brings the left stop to the column just before the scrolled part, so the text after it is
  // visible. With low 11 and left -4 the result is -14, which moves the stop to column 10.
  if (low > left) delta = left - low + 1;
  // Tested second, so the right stop decides when both are out of view. `high` is one past the
  // window, matching rightStop, which is one past its star.
  if (high < right) delta = right - high;
  return delta;
}

int VerticalScrollDelta(const ScreenDef& def) {
  const int r = def.cursorLine - def.firstLine + def.windowRow;
  const int top = def.windowRow + def.headerLines;
  const int bottom = def.windowRow + def.windowDepth - 1;
  int delta = 0;
  if (r > bottom) delta = r - bottom;
  if (r < top) delta = r - top;
  return delta;
}

CodecContext MakeCodecContext(const ProgramState& state, int screenCode) {
  CodecContext context;
  context.screenCode = screenCode;
  // Points into `state`, so the context must not outlive it.
  context.channelLabels = &state.channelLabels;
  return context;
}

std::string CellText(const std::string& line, int column, int width) {
  if (column < 1 || static_cast<size_t>(column) > line.size() || width < 1) return {};
  return line.substr(static_cast<size_t>(column - 1), static_cast<size_t>(width));
}

std::string FitCell(const std::string& text, int width) {
  // The result has exactly `width` characters, which WriteCell relies on when it indexes them; a
  // negative width counts as 0.
  std::string cell = text.substr(0, static_cast<size_t>(std::max(width, 0)));
  cell.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return cell;
}

}  // namespace sw7240
