// SPDX-License-Identifier: GPL-3.0-or-later
// Any byte stream on the clone line: the frame receiver, the classifier, the record check
// and the simulated radio must neither crash nor grow without bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/definition_data.h"
#include "comm/clone_frames.h"
#include "sim/radio_simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sw7240::MemoryImage image;
  sw7240::DefinitionReader map(sw7240::DefinitionTableText("memory_map"));
  sw7240::ReadMemoryMap(map, image);
  const sw7240::Block block = image.Blocks().empty() ? sw7240::Block{0, 16} : image.Blocks()[1];

  // The first byte sets the chunk length, as reads split the stream anywhere.
  const size_t chunk = size == 0 ? 1 : static_cast<unsigned char>(bytes[0]) % 64 + 1;
  sw7240::FrameReceiver receiver;
  for (size_t at = 0; at < size; at += chunk) {
    const size_t room = receiver.Room();
    receiver.Append(bytes.substr(at, std::min(chunk, room == 0 ? chunk : room)));
    if (receiver.Buffered() > sw7240::FrameReceiver::kCapacity) __builtin_trap();
    while (std::optional<sw7240::Bytes> frame = receiver.TakeFrame()) {
      const sw7240::ClassifiedFrame classified = sw7240::ClassifyFrame(*frame);
      (void)sw7240::CheckedBlock(classified.cut, block);
    }
  }
  sw7240::RadioSimulator radio(image, {});
  (void)radio.Receive(bytes);
  return 0;
}
