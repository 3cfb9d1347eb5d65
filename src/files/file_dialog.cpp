#include "files/file_dialog.h"

namespace sw7240 {

int SelectFile(ProgramState&, std::string&) { return -1; }

}  // namespace sw7240
