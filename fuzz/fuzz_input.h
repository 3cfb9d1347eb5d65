// SPDX-License-Identifier: GPL-3.0-or-later
// What the codec targets take from their input: an image, then keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal.h"
#include "radio/memory_image.h"

namespace sw7240::fuzz {

inline constexpr size_t kImageBytes = 464;

// The whole address range 0x0000-0x01CF, filled from the first 464 input bytes (zeros past
// the end of the input).
inline MemoryImage ImageFromInput(const uint8_t* data, size_t size) {
  MemoryImage image;
  image.Create({{0x0000, 0x01CF}});
  std::string bytes(kImageBytes, '\0');
  for (size_t i = 0; i < kImageBytes && i < size; ++i) bytes[i] = static_cast<char>(data[i]);
  image.SetRaw(bytes);
  return image;
}

// Keys: one byte a key, a 0 byte and the byte after it an extended key.
class FuzzKeys {
 public:
  FuzzKeys(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  // The next key; Esc once the bytes are spent, so that every editor ends.
  std::string Next() {
    if (AtEnd()) return "\x1B";
    std::string key(1, static_cast<char>(data_[at_++]));
    if (key[0] == '\0' && at_ < size_) key.push_back(static_cast<char>(data_[at_++]));
    return key;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A terminal that hands out the key bytes; out of keys, Esc, so that every editor ends. A
// Ctrl+C, which would end the program, comes as Esc too.
class FuzzKeyTerminal final : public Terminal {
 public:
  FuzzKeyTerminal(const uint8_t* keys, size_t size) : keys_(keys, size) {}
  std::string NextKey() { return keys_.Next(); }
  void Present(const VirtualScreen&) override {}
  std::optional<std::string> ReadKey(int timeoutMs) override {
    if (timeoutMs >= 0) return std::nullopt;
    std::string key = keys_.Next();
    return key == "\x03" ? std::string("\x1B") : key;
  }
  bool SupportsColor() const override { return true; }

 private:
  FuzzKeys keys_;
};

}  // namespace sw7240::fuzz
