// SPDX-License-Identifier: GPL-3.0-or-later
#include "tables/browser.h"

#include <algorithm>
#include <cctype>

#include "base/keys.h"
#include "core/read_key.h"
#include "core/status.h"
#include "tables/table_view.h"
#include "ui/cell_editor.h"
#include "ui/cells.h"

namespace sw7240 {

namespace {

// Moves a cursor over the fields of one table on the screen and opens the cell editor on the
// current one. Run loops: it redraws what the last key made stale, reads a key, then moves, edits
// or returns the key to the caller. The Browser refers to the screen definition and the fields
// inside the program state, so cursor and scroll positions outlive it. Lines and columns count
// within the whole table, headers included, and the offsets turn them into screen positions.
struct Step {
  int rows = 0;
  int fields = 0;
};

// Sets just the direction that the key moves in, so the caller must pass a zeroed step. Any other
// key returns false and leaves the step alone.
bool MovementStep(const std::string& key, Step& step) {
  if (key == KeyUp || key == KeyCtrlE) {
    step.rows = -1;
  } else if (key == KeyDown || key == KeyCtrlX) {
    step.rows = 1;
  } else if (key == KeyLeft || key == KeyCtrlS) {
    step.fields = -1;
  } else if (key == KeyRight || key == KeyCtrlD) {
    step.fields = 1;
  } else {
    return false;
  }
  return true;
}

class Browser {
 public:
  Browser(ProgramState& state, int screenCode)
      : state_(state),
        code_(screenCode),
        def_(state.tables.Screen(screenCode)),
        fields_(state.tables.Fields(screenCode)) {}

  std::string Run();

 private:
  FieldDef& Current() {
    // cursorField counts from 1 and the vector from 0. The clamp keeps a stray position inside the
    // vector, which must not be empty; Run checks that first.
    return fields_[static_cast<size_t>(std::clamp(def_.cursorField, 1, FieldCount()) - 1)];
  }
  // At least 1, because std::clamp needs an upper bound no lower than its lower bound.
  int FieldCount() const { return std::max(1, static_cast<int>(fields_.size())); }
  int RowOffset() const { return def_.windowRow - def_.firstLine; }
  int ColumnOffset() const { return def_.windowColumn - def_.firstColumn; }
  int RowIndex() const { return def_.cursorLine - def_.headerLines - 1; }
  void HighlightCurrent();
  void ReprintCursorLine();
  void Edit(const std::string& key);
  void Redisplay(FieldDef& field, const CodecContext& context);

  ProgramState& state_;
  int code_;
  ScreenDef& def_;
  std::vector<FieldDef>& fields_;
};

void Browser::HighlightCurrent() {
  int row = def_.cursorLine + RowOffset();
  int column = Current().column + ColumnOffset();
  int width = Current().width;
  if (width > 0) InvertCells(state_, row, column, width);
}

void Browser::ReprintCursorLine() {
  state_.screen.SetColor(7, 0);
  PrintInWorkArea(state_.screen, def_.cursorLine + RowOffset(), def_.windowColumn,
                  VisibleLine(def_, ScreenLine(state_, def_.cursorLine)));
}

void Browser::Redisplay(FieldDef& field, const CodecContext& context) {
  int width = field.width;
  const std::string text = DisplayField(state_.image, context, field.fieldCode, RowIndex(), width);
  // The new width is stored in the field itself, so the next highlight and the next edit use it.
  field.width = WidthInLine(field, width);
  WriteLineCell(state_, def_.cursorLine, field.column, field.width, text);
}

void Browser::Edit(const std::string& key) {
  FieldDef& field = Current();
  std::string text = CellText(ScreenLine(state_, def_.cursorLine), field.column, field.width);
  // A cell of "-" only does not apply to this row.
  if (text.empty() || text.find_first_not_of('-') == std::string::npos) {
    state_.screen.SetColor(7, 0);
    return;
  }
  TakeCellColour(state_, def_.cursorLine + RowOffset(), field.column + ColumnOffset());
  const CodecContext context = MakeCodecContext(state_, code_);
  EditCell(state_, context, field.fieldCode, RowIndex(), key);
  state_.screen.MoveCursor(def_.cursorLine + RowOffset(), field.column + ColumnOffset());
  state_.screen.SetCursor(false);
  if (EditDecidesRow(field.fieldCode)) {
    for (FieldDef& f : fields_) Redisplay(f, context);
  } else {
    Redisplay(field, context);
  }
  state_.screen.SetColor(7, 0);
}

std::string Browser::Run() {
  // With no field or no row the cursor has no place to stand, and the clamp of the line below
  // would get reversed bounds.
  if (fields_.empty() || def_.rowCount < 1) return std::string(KeyEsc);
  def_.cursorLine =
      std::clamp(def_.cursorLine, def_.headerLines + 1, def_.headerLines + def_.rowCount);
  def_.cursorField = std::clamp(def_.cursorField, 1, FieldCount());
  state_.screen.SetColor(7, 0);
  // 0 redraws nothing, 1 the cursor line, 2 the whole window. It starts at 1 because the window is
  // drawn just before the loop and lacks only the highlight.
  int redraw = 1;
  DrawTableWindow(state_, code_);
  for (;;) {
    if (redraw == 1) {
      ReprintCursorLine();
      HighlightCurrent();
    } else if (redraw == 2) {
      state_.screen.SetColor(7, 0);
      DrawTableWindow(state_, code_);
      HighlightCurrent();
    }
    redraw = 0;

    const std::string key = ReadKey(state_);
    ShowFileStatus(state_);
    const int previousLine = def_.cursorLine;
    const int previousField = def_.cursorField;
    Step step;
    if (key.empty()) continue;
    if (key == KeyEsc) {
      const std::string& path = state_.menuPath;
      // Keeps the last two characters of the path: "0312" becomes "1200".
      state_.menuPath = (path.size() >= 2 ? path.substr(path.size() - 2) : path) + "00";
      return key;
    }
    if (!MovementStep(key, step)) {
      if (key.size() != 1 || key[0] == '\0') return key;  // an extended key it does not handle
      Edit(key);
      redraw = 1;
      continue;
    }
    def_.cursorLine = std::clamp(def_.cursorLine + step.rows, def_.headerLines + 1,
                                 def_.headerLines + def_.rowCount);
    def_.cursorField = std::clamp(def_.cursorField + step.fields, 1, FieldCount());
    // At an edge the clamps leave the cursor where it was, so the highlight can stay.
    if (def_.cursorLine == previousLine && def_.cursorField == previousField) continue;

    const int firstColumn = def_.firstColumn;
    const int firstLine = def_.firstLine;
    // The cursor must already have moved, since both deltas are worked out from the updated
    // definition.
    def_.firstColumn += HorizontalScrollDelta(def_, fields_);
    def_.firstLine += VerticalScrollDelta(def_);
    int row = 0;
    int column = 0;
    int width = 0;
    InvertCells(state_, row, column, width);
    if (def_.firstColumn != firstColumn || def_.firstLine != firstLine) {
      redraw = 2;
    } else {
      HighlightCurrent();
    }
  }
}

}  // namespace

// The code is checked before a Browser is made, because its constructor looks up the screen and
// fields by that code.
std::string BrowseTable(ProgramState& state, int screenCode) {
  if (!TableSet::IsTableCode(screenCode)) return std::string(KeyEsc);
  return Browser(state, screenCode).Run();
}

}  // namespace sw7240
