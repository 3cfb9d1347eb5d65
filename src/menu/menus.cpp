#include "menu/menus.h"

namespace sw7240 {

void LoadMenus(ProgramState&) {}

}  // namespace sw7240
