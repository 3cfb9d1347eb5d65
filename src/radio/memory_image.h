// SPDX-License-Identifier: GPL-3.0-or-later
// The radio's memory as one image, and the memory map that gives its extent and blocks.
//
// Radio address a lives at index a - imageBase - 1 of the byte string (imageBase is the
// first address of the first range minus one). Files and the clone transfer move the image
// block by block in BlockTable order; the field codec reads and writes bytes and bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sw7240 {

struct AddressRange {
  int first = 0;
  int last = 0;
};

struct Block {
  int address = 0;
  int length = 0;
  bool operator==(const Block&) const = default;
};

using Bytes = std::string;  // bytes as unsigned values in a std::string

class MemoryImage {
 public:
  // Sets imageBase and makes the image all zero bytes. An empty or reversed list gives an
  // empty image.
  void Create(const std::vector<AddressRange>& ranges);
  void SetBlocks(std::vector<Block> blocks) { blocks_ = std::move(blocks); }

  Bytes ReadBytes(int address, int count) const;
  void WriteBytes(int address, const Bytes& bytes);
  int ReadByte(int address) const;  // 0 outside the image
  void WriteByte(int address, int value);

  int GetBit(int bit, int address) const;
  int GetBitInverted(int bit, int address) const { return 1 - GetBit(bit, address); }
  void SetBit(int bit, int address);
  void ClearBit(int bit, int address);
  void WriteBit(int bit, int address, int flag);
  void WriteBitInverted(int bit, int address, int flag) { WriteBit(bit, address, flag == 0); }

  int ImageBase() const { return imageBase_; }
  int Size() const { return static_cast<int>(bytes_.size()); }
  const Bytes& Raw() const { return bytes_; }
  void SetRaw(const Bytes& raw);  // same length only; used to restore a saved copy
  const std::vector<Block>& Blocks() const { return blocks_; }
  bool Contains(int address) const;

  bool operator==(const MemoryImage&) const = default;

 private:
  int imageBase_ = -1;
  Bytes bytes_;
  std::vector<Block> blocks_;
};

class DefinitionReader;
// Reads the memory map records: range count, ranges, block count, blocks.
void ReadMemoryMap(DefinitionReader& reader, MemoryImage& image);

}  // namespace sw7240
