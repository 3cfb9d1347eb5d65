// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/identity.h"

namespace sw7240 {

// Converts identities between stored bytes and digits, and copies them raw between images. Reading
// tests the check sum that IdentityBytes establishes, so its result reads back as the same digits.
std::string IdentityDigits(const MemoryImage& image, int address) {
  const Bytes identity = image.ReadBytes(address, kIdentityBytes);
  int sum = 0;
  for (char b : identity) sum += static_cast<unsigned char>(b);
  if (identity.size() != kIdentityBytes || sum % 256 != 255) return {};
  std::string digits;
  for (int i = 0; i + 1 < kIdentityBytes; ++i) {
    // The cast keeps bytes above 127 from turning negative; the remainder keeps two digits, so 123
    // gives "23".
    const int b = static_cast<unsigned char>(identity[static_cast<size_t>(i)]) % 100;
    digits += static_cast<char>('0' + b / 10);
    digits += static_cast<char>('0' + b % 10);
  }
  return digits;
}

std::optional<Bytes> IdentityBytes(std::string_view digits) {
  if (digits.size() != 2 * (kIdentityBytes - 1) ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  Bytes identity;
  int sum = 0;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int b = (digits[i] - '0') * 10 + (digits[i + 1] - '0');
    identity.push_back(static_cast<char>(b));
    sum += b;
  }
  // Five bytes of 99 add up to 495, which is 239 modulo 256, so the check byte is 16.
  identity.push_back(static_cast<char>(255 - sum % 256));
  return identity;
}

void CopyIdentities(const MemoryImage& from, MemoryImage& to) {
  for (int address : {kDscIdAddress, kAtisIdAddress}) {
    to.WriteBytes(address, from.ReadBytes(address, kIdentityBytes));
  }
}

}  // namespace sw7240
