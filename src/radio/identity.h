// SPDX-License-Identifier: GPL-3.0-or-later
// The radio's two identities: the DSC ID (the vessel's MMSI) and the ATIS ID. Each is five
// bytes of two decimal digits and a check byte that makes all six add up to 255 modulo 256;
// any other sum means the identity is off.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "radio/memory_image.h"

namespace sw7240 {

inline constexpr int kIdentityBytes = 6;
inline constexpr int kDscIdAddress = 0x000;
inline constexpr int kAtisIdAddress = 0x010;

// The ten digits of the identity at `address` (each byte's last two decimal digits), or
// empty when it is off.
std::string IdentityDigits(const MemoryImage& image, int address);
// The six bytes of an identity of ten digits; nullopt for any other text.
std::optional<Bytes> IdentityBytes(std::string_view digits);
// Both identities of `from` into `to`, their bytes as they are, on or off.
void CopyIdentities(const MemoryImage& from, MemoryImage& to);

}  // namespace sw7240
