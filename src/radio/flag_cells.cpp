// Flag cells: one bit of a flag byte shown as one of two options of a column's list.
#include <cctype>

#include "radio/codec.h"

namespace sw7240 {

std::string FlagOptionList(int fieldCode) {
  switch (fieldCode % 5) {
    case 1:
      return " I";
    case 2:
      return " L";
    case 3:
      return " P";
    case 4:
      return "D ";
    default:
      return "  ";
  }
}

std::string DisplayFlagCell(const MemoryImage& image, int fieldCode, int bit, int address) {
  const std::string list = FlagOptionList(fieldCode);
  return std::string(1, list[static_cast<size_t>(image.GetBit(bit, address))]);
}

std::string EditFlagCell(MemoryImage& image, CellEditor& editor, int fieldCode, int bit,
                         int address, std::string& cellText, std::string key) {
  const std::string list = FlagOptionList(fieldCode);
  editor.ChooseOption(list, cellText, key);
  bool store = key == "\r" || key == " " || key == "\x08";
  if (!store && key.size() == 1) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    store = list.find(upper) != std::string::npos;
  }
  if (store) {
    const int position = FindListEntry(list, cellText);
    if (position > 0) image.WriteBit(bit, address, position - 1);
  }
  return key;
}

}  // namespace sw7240
