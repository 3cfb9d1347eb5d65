#include "print/print_current.h"

namespace sw7240 {

int PrintCurrent(ProgramState&) { return 0; }

}  // namespace sw7240
