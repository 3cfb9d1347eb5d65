#include "radio/codec.h"

namespace sw7240 {

std::string DisplayCommonSetting(const MemoryImage&, int, int) { return std::string(10, ' '); }
std::string EditCommonSetting(MemoryImage&, CellEditor&, int, int, std::string&, std::string key) {
  return key;
}

}  // namespace sw7240
