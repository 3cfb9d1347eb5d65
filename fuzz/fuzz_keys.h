// Keys taken from fuzz input: one byte a key, a 0 byte and the byte after it an extended key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sw7240::fuzz {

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

}  // namespace sw7240::fuzz
