#include "comm/clone_transfer.h"

namespace sw7240 {

int CloneTransfer(ProgramState& state, int, const std::string&, const std::string&, int, int) {
  state.lastError = 77;
  return 77;
}

}  // namespace sw7240
