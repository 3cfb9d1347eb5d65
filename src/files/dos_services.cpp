#include "files/dos_services.h"

namespace sw7240 {

void BuildDriveTable(ProgramState&) {}

}  // namespace sw7240
