// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/memory_image.h"

#include <algorithm>

#include "base/definition_data.h"

namespace sw7240 {

// Holds a span of radio memory as one byte string and translates radio addresses into positions in
// it. ReadMemoryMap fills it from definition records: the ranges go to Create, which sizes the
// image, and the blocks are stored beside it. Bit changes read a whole byte, alter it and write it
// back through WriteBytes, which drops whatever falls outside the image.
void MemoryImage::Create(const std::vector<AddressRange>& ranges) {
  bytes_.clear();
  if (ranges.empty()) return;
  // Radio addresses are 16-bit; anything else in the map makes no image.
  const int64_t base = int64_t{ranges.front().first} - 1;
  // Only the first start and the last end count, so gaps between ranges become part of the image:
  // 0-99 and 200-299 give base -1 and length 300.
  const int64_t length = int64_t{ranges.back().last} - base;
  if (base < -1 || base > 0xFFFF || length <= 0 || length > 0x10000) return;
  imageBase_ = static_cast<int>(base);
  bytes_.assign(static_cast<size_t>(length), '\0');
}

bool MemoryImage::Contains(int address) const {
  const int64_t index = int64_t{address} - imageBase_ - 1;
  return index >= 0 && index < Size();
}

Bytes MemoryImage::ReadBytes(int address, int count) const {
  Bytes out;
  if (count <= 0 || !Contains(address)) return out;
  const int64_t start = int64_t{address} - imageBase_ - 1;
  // A read running past the end is cut short, so the result may hold fewer than count bytes.
  const int64_t end = std::min<int64_t>(start + count, Size());
  return bytes_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

void MemoryImage::WriteBytes(int address, const Bytes& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int64_t index = int64_t{address} - imageBase_ - 1 + static_cast<int64_t>(i);
    // Later bytes may still land inside: with imageBase_ -1, four bytes written at -2 store only
    // the last two.
    if (index < 0) continue;
    if (index >= Size()) break;
    bytes_[static_cast<size_t>(index)] = bytes[i];
  }
}

int MemoryImage::ReadByte(int address) const {
  if (!Contains(address)) return 0;
  return static_cast<unsigned char>(bytes_[static_cast<size_t>(address - imageBase_ - 1)]);
}

void MemoryImage::WriteByte(int address, int value) {
  WriteBytes(address, Bytes(1, static_cast<char>(value & 0xFF)));
}

int MemoryImage::GetBit(int bit, int address) const { return (ReadByte(address) >> (bit & 7)) & 1; }

void MemoryImage::SetBit(int bit, int address) {
  // The mask keeps the bit within this byte: bit 10 sets bit 2 and the address does not advance.
  WriteByte(address, ReadByte(address) | (1 << (bit & 7)));
}

void MemoryImage::ClearBit(int bit, int address) {
  WriteByte(address, ReadByte(address) & (255 - (1 << (bit & 7))));
}

void MemoryImage::WriteBit(int bit, int address, int flag) {
  if (flag != 0) {
    SetBit(bit, address);
  } else {
    ClearBit(bit, address);
  }
}

void MemoryImage::SetRaw(const Bytes& raw) {
  if (raw.size() == bytes_.size()) bytes_ = raw;
}

void ReadMemoryMap(DefinitionReader& reader, MemoryImage& image) {
  std::vector<AddressRange> ranges;
  const int rangeCount = std::clamp(reader.ReadInt(), 0, 64);
  for (int i = 0; i < rangeCount; ++i) {
    AddressRange r;
    r.first = reader.ReadInt();
    r.last = reader.ReadInt();
    ranges.push_back(r);
  }
  image.Create(ranges);
  std::vector<Block> blocks;
  const int blockCount = std::clamp(reader.ReadInt(), 0, 4096);
  for (int i = 0; i < blockCount; ++i) {
    Block b;
    b.address = reader.ReadInt();
    b.length = reader.ReadInt();
    blocks.push_back(b);
  }
  image.SetBlocks(std::move(blocks));
}

}  // namespace sw7240
