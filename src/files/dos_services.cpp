#include "files/dos_services.h"

namespace sw7240 {

void BuildDriveTable(ProgramState&) {}
void RunCommandShell(ProgramState&) {}

}  // namespace sw7240
