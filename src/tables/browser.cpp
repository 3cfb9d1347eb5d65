#include "tables/browser.h"

namespace sw7240 {

void BrowseTable(ProgramState&, int) {}

}  // namespace sw7240
