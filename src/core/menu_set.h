// SPDX-License-Identifier: GPL-3.0-or-later
// The six menus as the program holds them: records built from the definition data
// (data/menus.txt) by menu/menus.h.
//
// A menu is a frame, its items and a key script: the script says what every key does
// (see menu/key_script.h), so no menu is programmed individually.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sw7240 {

inline constexpr size_t kMenuTitleWidth = 30;
inline constexpr size_t kMenuCaptionWidth = 32;
inline constexpr size_t kMenuScriptLength = 256;

struct MenuItem {
  std::string caption;    // exactly 32 characters, padded with blanks
  char hotKey = ' ';      // a blank: no hot key
  int16_t hotOffset = 0;  // the hot-key letter is at first column + hotOffset
  int16_t width = 0;      // screen columns the item fills
  int16_t row = 0;        // screen row is menu top + row
  int16_t column = 0;     // first screen column is menu left + column
};

struct MenuDef {
  int16_t top = 0;                                        // row of the frame's top line
  int16_t left = 0;                                       // column of the frame's left side
  std::string title = std::string(kMenuTitleWidth, ' ');  // exactly 30 characters
  int16_t itemCount = 0;
  int16_t width = 0;   // the right side is in column left + width
  int16_t height = 0;  // the bottom line is on row top + height
  // Current item, 1 to itemCount, or 0 for none. Changed only by the key script and kept for
  // the whole run, so a menu reopens on the item it was left on.
  int selection = 0;
  // The bindings joined as ".binding.binding...." and padded or cut to exactly 256 characters.
  std::string script = std::string(kMenuScriptLength, ' ');
  std::vector<MenuItem> items;  // items[0] is item 1
};

// The key tokens still to be worked through, each ending in ":". Empty after every key
// whose work is done.
struct KeyQueue {
  std::string tokens;
  int tokensForKey = 0;  // tokens taken since the last key was read
};

// The six menus and the state of the key-script interpreter.
struct MenuSet {
  MenuDef top;    // code 0, the menu bar
  MenuDef file;   // code 10
  MenuDef menu;   // code 20, the table screens
  MenuDef clone;  // code 30
  MenuDef print;  // code 40
  MenuDef port;   // code 33, the RS-232C Port box
  KeyQueue keyQueue;

  // The menu a command code opens, or nullptr when the code is no menu's.
  MenuDef* ForCode(int code);
  const MenuDef* ForCode(int code) const;
};

}  // namespace sw7240
