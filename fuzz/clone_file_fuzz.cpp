// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a clone data file, fed in pieces: the decoder must neither crash nor grow, and
// a fault must end it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/definition_data.h"
#include "files/clone_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sw7240::MemoryImage image;
  sw7240::DefinitionReader map(sw7240::DefinitionTableText("memory_map"));
  sw7240::ReadMemoryMap(map, image);
  sw7240::CloneFileDecoder decoder(image, "14280001");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Pieces of varying length, as reads may return them.
  for (size_t piece = 1; !bytes.empty(); piece = piece * 3 % 61 + 1) {
    const std::string_view part = bytes.substr(0, piece);
    bytes.remove_prefix(part.size());
    if (!decoder.Feed(part)) break;
  }
  const int result = decoder.Finish();
  if (result != 0 && result != 78) __builtin_trap();
  if (decoder.Image().Size() != image.Size()) __builtin_trap();
  return 0;
}
