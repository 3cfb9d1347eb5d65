// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menu_draw.h"

#include <string>
#include <string_view>

#include "ui/box.h"

namespace sw7240 {

// Draws a menu in two passes, the box and then the title and items. The frame has to come first,
// as the title is written over its top line.
void DrawMenuFrame(ProgramState& state, const MenuDef& menu) {
  DrawBox(state, menu.top, menu.left, menu.top + menu.height, menu.left + menu.width);
}

void DrawMenuItems(ProgramState& state, const MenuDef& menu) {
  VirtualScreen& screen = state.screen;
  // Trailing blanks are left off so that the frame's line shows again after the title.
  const size_t titleEnd = menu.title.find_last_not_of(' ');
  if (titleEnd != std::string::npos) {
    PutText(screen, menu.top, menu.left + 1, std::string_view(menu.title).substr(0, titleEnd + 1));
  }
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const MenuItem& item = menu.items[i];
    // The selection counts from 1, so 0 highlights no item.
    const bool current = static_cast<int>(i) + 1 == menu.selection;
    const int row = menu.top + item.row;
    const int column = menu.left + item.column;
    if (current) {
      screen.SetColor(0, 7);
    } else {
      screen.SetColor(7, 0);
    }
    if (item.width > 0) {
      std::string text = item.caption;
      // Pads or cuts the caption to the width of the bar.
      text.resize(static_cast<size_t>(item.width), ' ');
      PutText(screen, row, column, text);
    }
    if (item.hotKey != ' ') {
      if (current) {
        screen.SetColor(state.colorDisplay ? 15 : 7, state.colorDisplay ? 7 : 0);
      } else {
        screen.SetColor(15, 0);
      }
      // The letter is read back from the screen and rewritten in the new colour, so it stays as
      // the caption shows it.
      const int hotColumn = column + item.hotOffset;
      PutText(screen, row, hotColumn,
              std::string(1, static_cast<char>(screen.CellChar(row, hotColumn))));
    }
  }
  screen.SetColor(7, 0);
}

}  // namespace sw7240
