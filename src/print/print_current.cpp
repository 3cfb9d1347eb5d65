#include "print/print_current.h"

#include "platform/printer.h"
#include "tables/screen_def.h"

namespace sw7240 {

int PrintCurrent(ProgramState& state) {
  state.lastError = 0;
  Printer* printer = state.platform.printer;
  int error = printer == nullptr ? 68 : printer->Begin();
  if (error == 0) {
    for (size_t i = 1; i < state.screenLines.size() && error == 0; ++i) {
      std::string line = ToAsciiFrame(state.screenLines[i]);
      line.erase(line.find_last_not_of(' ') + 1);
      error = printer->WriteLine(line);
    }
    if (error == 0) error = printer->WriteLine("");
    const int endError = printer->End(error == 0);
    if (error == 0) error = endError;
  }
  state.lastError = error;
  return error;
}

}  // namespace sw7240
