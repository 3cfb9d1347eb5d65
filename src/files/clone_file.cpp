#include "files/clone_file.h"

namespace sw7240 {

// Placeholder until the file layer lands.
int ReadCloneFile(ProgramState& state, const std::string&, const std::string&, const std::string&) {
  state.lastError = 53;
  return 53;
}
int WriteCloneFile(ProgramState& state, const std::string&, const std::string&, const std::string&) {
  state.lastError = 70;
  return 70;
}
std::string HexEncode(const Bytes&) { return {}; }
Bytes HexDecode(const std::string&) { return {}; }

}  // namespace sw7240
