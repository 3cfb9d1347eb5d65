// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/clone_frames.h"

#include <array>

namespace sw7240 {

namespace {

// Builds the frames the program sends and turns the bytes that come back into checked blocks. On
// the way in, FrameReceiver collects bytes and hands out one complete frame at a time,
// ClassifyFrame tells its kind and cuts off what precedes the destination, and CheckedBlock
// accepts such a cut only if it carries the expected block. The receiver's buffer is the only
// state kept; between calls it is empty or starts with 0xFE.
constexpr char Byte(unsigned char value) { return static_cast<char>(value); }

}  // namespace

Bytes ProgramFrame(unsigned char command, std::string_view payload) {
  Bytes frame{Byte(kPreamble), Byte(kPreamble), Byte(kRadioAddress), Byte(kProgramAddress),
              Byte(command)};
  frame.append(payload);
  frame.push_back(Byte(kEndOfFrame));
  return frame;
}

Bytes RequestFrame(unsigned char command, std::string_view model) {
  // The identification is fixed data of the program, always whole pairs of digits.
  const Bytes id = HexDecode(model).value_or(Bytes());
  return ProgramFrame(command, id);
}

Bytes DataRecord(int address, const Bytes& bytes) {
  Bytes record{static_cast<char>((address >> 8) & 0xFF), static_cast<char>(address & 0xFF),
               static_cast<char>(bytes.size() & 0xFF)};
  record += bytes;
  unsigned sum = 0;
  for (char b : record) sum += static_cast<unsigned char>(b);
  // Address 0x0010 with bytes 01 02 sums to 16 + 2 + 1 + 2 = 21, so the checksum is 235; the outer
  // modulo turns 256 into 0 when the sum is already a multiple of 256.
  record.push_back(static_cast<char>((256 - sum % 256) % 256));
  return record;
}

Bytes DataFrame(unsigned char to, unsigned char from, int address, const Bytes& bytes) {
  Bytes frame{Byte(kPreamble), Byte(kPreamble), Byte(to), Byte(from), Byte(kCloneData)};
  // As hexadecimal digits, data bytes of 0xFD or 0xFE cannot be mistaken for the end or start of a
  // frame.
  frame += HexEncode(DataRecord(address, bytes));
  frame.push_back(Byte(kEndOfFrame));
  return frame;
}

void FrameReceiver::Append(std::string_view bytes) {
  buffer_.append(bytes);
  DropBeforePreamble();
  while (buffer_.size() > kCapacity) DropOldest();
}

size_t FrameReceiver::Room() {
  // A full buffer that holds a complete frame is left alone and gives 0, so the caller must take
  // the frame before appending more.
  if (buffer_.size() >= kCapacity && !HasFrame()) DropOldest();
  return buffer_.size() >= kCapacity ? 0 : kCapacity - buffer_.size();
}

std::optional<Bytes> FrameReceiver::TakeFrame() {
  // The buffer starts at its first 0xFE (or is empty), so a frame starts at 0.
  const size_t end = buffer_.find(Byte(kEndOfFrame));
  if (buffer_.empty() || end == Bytes::npos) return std::nullopt;
  Bytes frame = buffer_.substr(0, end + 1);
  buffer_.erase(0, end + 1);
  DropBeforePreamble();
  return frame;
}

bool FrameReceiver::HasFrame() const {
  return !buffer_.empty() && buffer_.find(Byte(kEndOfFrame)) != Bytes::npos;
}

void FrameReceiver::DropOldest() {
  // Half the buffer goes; whatever frame starts in the other half survives, as no valid
  // frame is longer than half the capacity.
  buffer_.erase(0, kCapacity / 2);
  DropBeforePreamble();
}

void FrameReceiver::DropBeforePreamble() {
  const size_t first = buffer_.find(Byte(kPreamble));
  if (first == Bytes::npos) {
    buffer_.clear();
  } else {
    buffer_.erase(0, first);
  }
}

ClassifiedFrame ClassifyFrame(const Bytes& frame) {
  struct Head {
    FrameKind kind;
    unsigned char to, from, command;
  };
  static constexpr std::array<Head, 6> kHeads = {{
      {FrameKind::kEchoCloneInRequest, kRadioAddress, kProgramAddress, kCloneInRequest},
      {FrameKind::kEchoCloneOutRequest, kRadioAddress, kProgramAddress, kCloneOutRequest},
      {FrameKind::kEchoCloneData, kRadioAddress, kProgramAddress, kCloneData},
      {FrameKind::kRadioCloneData, kProgramAddress, kRadioAddress, kCloneData},
      {FrameKind::kEchoCloneEnd, kRadioAddress, kProgramAddress, kCloneEnd},
      {FrameKind::kRadioCloneEnd, kProgramAddress, kRadioAddress, kCloneEnd},
  }};
  for (const Head& head : kHeads) {
    // One preamble byte is enough: in FE FE EF EE E4 the head is found at 1 and the cut starts at
    // EF.
    const Bytes pattern{Byte(kPreamble), Byte(head.to), Byte(head.from), Byte(head.command)};
    const size_t at = frame.find(pattern);
    if (at != Bytes::npos) return {head.kind, frame.substr(at + 1)};
  }
  return {};
}

std::optional<Bytes> CheckedBlock(const Bytes& cut, const Block& block) {
  // cut: destination, source, command, hexadecimal text, 0xFD.
  if (cut.size() < 4) return std::nullopt;
  const std::optional<Bytes> record = HexDecode(std::string_view(cut).substr(3, cut.size() - 4));
  // The extra 4 are two address bytes, the length and the checksum.
  if (!record || record->size() != static_cast<size_t>(block.length) + 4) return std::nullopt;
  unsigned sum = 0;
  for (char b : *record) sum += static_cast<unsigned char>(b);
  const auto at = [&](size_t i) { return static_cast<unsigned char>((*record)[i]); };
  if (sum % 256 != 0 || at(0) * 256 + at(1) != block.address || at(2) != block.length) {
    return std::nullopt;
  }
  return record->substr(3, static_cast<size_t>(block.length));
}

}  // namespace sw7240
