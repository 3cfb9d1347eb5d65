// Menu records built from the definition data. Filled in by the menu system.
#pragma once

namespace sw7240 {

struct MenuSet {};

}  // namespace sw7240
