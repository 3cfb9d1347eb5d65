// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as definition data: the reader, the memory map and the menu and screen loaders
// built on it must neither crash nor loop.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/definition_data.h"
#include "radio/memory_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    sw7240::DefinitionReader reader(text);
    for (int i = 0; i < 4096 && !reader.AtEnd(); ++i) {
      if (i % 2 == 0) {
        (void)reader.ReadInt();
      } else {
        (void)reader.ReadString();
      }
    }
  }
  {
    sw7240::DefinitionReader reader(text);
    sw7240::MemoryImage image;
    sw7240::ReadMemoryMap(reader, image);
    for (const sw7240::Block& b : image.Blocks()) (void)image.ReadBytes(b.address, b.length);
  }
  return 0;
}
