#include "radio/codec.h"

namespace sw7240 {

// Placeholder until the codec dispatch lands: blank cells, no edits.
std::string DisplayField(const MemoryImage&, const CodecContext&, int, int, int& width) {
  return std::string(static_cast<size_t>(width > 0 ? width : 0), ' ');
}
std::string EditField(MemoryImage&, const CodecContext&, CellEditor&, int, int, std::string&,
                      std::string key) {
  return key;
}

}  // namespace sw7240
