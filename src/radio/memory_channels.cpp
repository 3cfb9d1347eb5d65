#include "radio/codec.h"

namespace sw7240 {

std::string DisplayMemoryChannelCell(const MemoryImage&, const std::string&, int, int, int width) {
  return std::string(static_cast<size_t>(width > 0 ? width : 0), ' ');
}
std::string EditMemoryChannelCell(MemoryImage&, const std::string&, CellEditor&, int, int,
                                  std::string&, std::string key) {
  return key;
}

}  // namespace sw7240
