#include "radio/codec.h"

namespace sw7240 {

std::string DisplayFreeFrequency(const MemoryImage&, int, int) { return std::string(8, ' '); }
std::string EditFreeFrequency(MemoryImage&, CellEditor&, int, int, std::string&, std::string key) {
  return key;
}

}  // namespace sw7240
