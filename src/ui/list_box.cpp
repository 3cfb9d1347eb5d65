// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/list_box.h"

#include <algorithm>

#include "base/keys.h"
#include "base/text.h"
#include "core/read_key.h"
#include "ui/box.h"
#include "ui/cells.h"

namespace sw7240 {

// Draws a framed list and runs its own key loop, so the caller regains control only with a key the
// list does not use. Each pass repaints the visible rows in the plain colours, which wipes the old
// highlight, and then inverts the selected row through InvertCells. The selection and the first
// visible line live with the caller, so a list can be reopened where it was left.
std::string ListBox(ProgramState& state, int& selected, int& top, const std::string& title,
                    const std::vector<std::string>& lines, int visibleRows, int foreground,
                    int background) {
  VirtualScreen& screen = state.screen;
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  const int w = static_cast<int>(width);
  const int count = static_cast<int>(lines.size());

  screen.SetColor(foreground, background);
  DrawBox(state, row, column, row + visibleRows + 1, column + w + 1);
  if (!Trimmed(title).empty() && width >= 2) {
    screen.MoveCursor(row, column + 1);
    // The brackets take two columns, so a title over 10 columns is cut to 8.
    screen.Write("[" + title.substr(0, width - 2) + "]");
  }
  selected = std::clamp(selected, 0, std::max(0, count - 1));
  top = std::clamp(top, std::max(0, selected - visibleRows + 1), selected);
  screen.SetCursor(false);
  for (;;) {
    for (int i = 0; i < visibleRows; ++i) {
      screen.SetColor(foreground, background);
      screen.MoveCursor(row + 1 + i, column + 1);
      screen.Write(top + i < count ? PaddedTo(lines[static_cast<size_t>(top + i)], width)
                                   : std::string(width, ' '));
    }
    if (count > 0) {
      int r = row + 1 + selected - top;
      int c = column + 1;
      int span = w;
      InvertCells(state, r, c, span);
    }
    screen.MoveCursor(row, column);
    const std::string key = ReadKey(state);
    if (key == KeyDown || key == KeyCtrlX) {
      // The bounds test comes first, so at the last line neither the selection nor top moves.
      if (selected < count - 1 && ++selected >= top + visibleRows) ++top;
    } else if (key == KeyUp || key == KeyCtrlE) {
      if (selected > 0 && --selected < top) --top;
    } else {
      screen.SetColor(foreground, background);
      return key;
    }
  }
}

}  // namespace sw7240
