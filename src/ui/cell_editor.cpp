#include "ui/cell_editor.h"

#include <algorithm>

#include "ui/line_editor.h"

namespace sw7240 {

ScreenCellEditor::ScreenCellEditor(ProgramState& state)
    : state_(state), row_(state.screen.CursorRow()), column_(state.screen.CursorColumn()) {}

void ScreenCellEditor::MoveTo(int columnOffset) {
  state_.screen.MoveCursor(row_, std::clamp(column_ + columnOffset, 1, kScreenColumns));
}

void ScreenCellEditor::ChooseOption(const std::string& options, std::string& text, std::string& key,
                                    int columnOffset) {
  MoveTo(columnOffset);
  key = sw7240::ChooseOption(state_, options, text, key);
  MoveTo(0);
}

std::string ScreenCellEditor::EditLine(int width, int columnOffset, const std::string& allowed,
                                       std::string& key, const std::string& initial,
                                       int cursorPosition) {
  std::string text = initial;
  int cursor = cursorPosition;
  int scroll = 1;
  MoveTo(columnOffset);
  key = sw7240::EditLine(state_, text, width, width, cursor, scroll, key, allowed);
  MoveTo(0);
  state_.screen.SetCursor(false);
  text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return text;
}

void ScreenCellEditor::ShowCell(const std::string& text) {
  MoveTo(0);
  state_.screen.Write(text.substr(0, static_cast<size_t>(kScreenColumns - column_ + 1)));
  MoveTo(0);
}

}  // namespace sw7240
