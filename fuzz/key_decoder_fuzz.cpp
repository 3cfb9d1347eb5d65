// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the keyboard, at any pace: the decoder gives only whole DOS keys and pastes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/key_decoder.h"
#include "base/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sw7240::KeyDecoder decoder;
  int64_t now = 0;
  for (size_t i = 0; i < size; ++i) {
    // Byte 0xFF spends the next byte as a pause in milliseconds.
    if (data[i] == 0xFF && i + 1 < size) {
      now += data[++i];
      decoder.Timeout(now);
    } else {
      decoder.Add(data[i], now);
    }
    while (std::optional<std::string> key = decoder.Next()) {
      const bool plain = key->size() == 1 && (*key)[0] != '\0';
      const bool extended = key->size() == 2 && (*key)[0] == '\0';
      const bool paste = sw7240::IsPaste(*key) && key->size() <= 2 + sw7240::KeyDecoder::kMaxPaste;
      if (!plain && !extended && !paste) std::abort();
    }
  }
  return 0;
}
