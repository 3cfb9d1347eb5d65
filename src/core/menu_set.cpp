// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/menu_set.h"

namespace sw7240 {

// Maps a command code to the menu record held in the set; the mutable overload reuses the const
// switch and removes only the const it added itself.
MenuDef* MenuSet::ForCode(int code) {
  return const_cast<MenuDef*>(static_cast<const MenuSet*>(this)->ForCode(code));
}

const MenuDef* MenuSet::ForCode(int code) const {
  switch (code) {
    case 0:
      return &top;
    case 10:
      return &file;
    case 20:
      return &menu;
    case 30:
      return &clone;
    case 33:
      return &port;
    case 40:
      return &print;
    default:
      return nullptr;
  }
}

}  // namespace sw7240
