#include "shell/dispatcher.h"

#include <cctype>

#include "shell/read_key.h"
#include "shell/status.h"

namespace sw7240 {

namespace {
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// Until the menus land: show the status line and wait for a key.
void DispatchStep(ProgramState& state) {
  ShowStatus(state, Upper(state.currentFileName));
  ReadKey(state);
}

}  // namespace sw7240
