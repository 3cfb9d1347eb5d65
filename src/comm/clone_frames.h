// SPDX-License-Identifier: GPL-3.0-or-later
// Frames of the clone line, without any port: building them, cutting them out of the byte
// stream, classifying them and checking data records.
//
// A frame is 0xFE 0xFE, destination, source, command, payload, 0xFD. The program is 0xEF,
// the radio 0xEE. Data records travel as hexadecimal text: address (2 bytes), length, the
// block's bytes and a checksum that makes all of them sum to 0 modulo 256.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "radio/memory_image.h"

namespace sw7240 {

inline constexpr unsigned char kPreamble = 0xFE;
inline constexpr unsigned char kEndOfFrame = 0xFD;
inline constexpr unsigned char kRadioAddress = 0xEE;
inline constexpr unsigned char kProgramAddress = 0xEF;
inline constexpr unsigned char kCloneInRequest = 0xE2;
inline constexpr unsigned char kCloneOutRequest = 0xE3;
inline constexpr unsigned char kCloneData = 0xE4;
inline constexpr unsigned char kCloneEnd = 0xE5;

// Frames the program sends (to the radio, from the program). The model identification is
// the four bytes of the hexadecimal model code and version ("14280001": 14 28 00 01).
Bytes ProgramFrame(unsigned char command, std::string_view payload = {});
Bytes RequestFrame(unsigned char command, std::string_view model);
// A data record for one block: address, length, bytes, checksum.
Bytes DataRecord(int address, const Bytes& bytes);
// A data frame from `from` to `to` carrying the record of one block.
Bytes DataFrame(unsigned char to, unsigned char from, int address, const Bytes& bytes);

// Bytes from the line, kept until they form a frame: from the first 0xFE to the first 0xFD
// after it. Bytes before the first 0xFE are dropped at once; a frame that grows past the
// capacity loses its oldest bytes, so memory stays bounded whatever the line sends.
class FrameReceiver {
 public:
  static constexpr size_t kCapacity = 1024;

  void Append(std::string_view bytes);
  // How many bytes may be appended now without losing any. When the buffer is full and
  // holds no complete frame, its oldest bytes are given up to make room.
  size_t Room();
  // The next complete frame (0xFE ... 0xFD), removed with everything before it.
  std::optional<Bytes> TakeFrame();
  bool HasFrame() const;
  size_t Buffered() const { return buffer_.size(); }

 private:
  void DropOldest();
  void DropBeforePreamble();
  Bytes buffer_;
};

enum class FrameKind {
  kEchoCloneInRequest,
  kEchoCloneOutRequest,
  kEchoCloneData,
  kRadioCloneData,
  kEchoCloneEnd,
  kRadioCloneEnd,
  kOther,
};

struct ClassifiedFrame {
  FrameKind kind = FrameKind::kOther;
  Bytes cut;  // from the destination address to the closing 0xFD
};

// Classifies by the first of the known four-byte heads (0xFE, destination, source, command)
// found in the frame, in the order of FrameKind, and cuts the frame at that head.
ClassifiedFrame ClassifyFrame(const Bytes& frame);

// The record of a radio data frame (cut as above) that must carry `block`; nullopt when
// the text is not hexadecimal, the checksum, address or length differs, or bytes are
// missing or left over. Gives the block's bytes.
std::optional<Bytes> CheckedBlock(const Bytes& cut, const Block& block);

}  // namespace sw7240
