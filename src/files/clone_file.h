// Clone data files (.QLX and the region presets): a header line of model code and version,
// then one line per block of hexadecimal address, length and data.
#pragma once

#include <string>

#include "radio/memory_image.h"
#include "shell/state.h"

namespace sw7240 {

// Both return 0 or an error number, and leave it in LastError as well.
int ReadCloneFile(ProgramState& state, const std::string& name, const std::string& modelCode,
                  const std::string& modelVersion);
int WriteCloneFile(ProgramState& state, const std::string& name, const std::string& modelCode,
                   const std::string& modelVersion);

std::string HexEncode(const Bytes& bytes);
Bytes HexDecode(const std::string& text);

}  // namespace sw7240
