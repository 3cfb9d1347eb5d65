// Any image and any keys on the cells of the Memory channel, COMMON and free-channel
// screens: every cell shows in its width, and an edit of a protected memory channel slot
// leaves its check byte right.
//
// Input: 464 image bytes, a byte choosing the family and column, a byte choosing the row,
// then the keys (0 and the next byte make an extended key).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "radio/channel_labels.h"
#include "radio/codec.h"

namespace {

using sw7240::fuzz::kImageBytes;

class FuzzEditor final : public sw7240::CellEditor {
 public:
  FuzzEditor(const uint8_t* keys, size_t size) : keys_(keys, size) {}
  std::string NextKey() { return keys_.Next(); }
  void ChooseOption(const std::string& options, std::string& text, std::string& key, int) override {
    const size_t w = text.size();
    if (w == 0 || options.size() < w) return;
    // Any option will do: the codec must cope with each of them.
    const size_t count = options.size() / w;
    const size_t pick = key.empty() ? 0 : static_cast<unsigned char>(key[0]) % count;
    if (key == " " || key == "\x08") text = options.substr(pick * w, w);
    if (key.size() == 1 && key[0] > ' ' && w > 1) {
      (void)EditLine(static_cast<int>(w), 0, sw7240::PrintableCharacters(), key, {}, 1);
      if (key == "\x0D") text = options.substr(pick * w, w);
    }
  }
  std::string EditLine(int width, int, const std::string&, std::string& key,
                       const std::string& initial, int) override {
    std::string text = initial;
    text.resize(static_cast<size_t>(width), ' ');
    size_t cursor = 0;
    for (std::string k = key;; k = NextKey()) {
      if (k == "\x0D" || k == "\x1B") {
        key = k;
        return text;
      }
      if (k.size() == 1 && cursor < text.size()) text[cursor++] = k[0];
    }
  }

 private:
  sw7240::fuzz::FuzzKeys keys_;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

bool CheckByteRight(const sw7240::MemoryImage& image, int record) {
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += image.ReadByte(record + i);
  return sum % 256 == 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sw7240::MemoryImage image = sw7240::fuzz::ImageFromInput(data, size);
  const std::string labels = sw7240::BuildChannelLabels();

  for (int row = -1; row <= 24; ++row) {
    for (int code = 0; code <= 9; ++code) {
      const int width = code % 5 == 0 ? 8 : 1;
      Require(sw7240::DisplayMemoryChannelCell(image, labels, code, row, width).size() ==
              static_cast<size_t>(width));
    }
    for (const int code : {10, 20})
      Require(sw7240::DisplayCommonSetting(image, code, row).size() == 10);
    for (const int code : {15, 16})
      Require(sw7240::DisplayFreeFrequency(image, code, row).size() == 8);
  }
  if (size < kImageBytes + 2) return 0;

  const int family = data[kImageBytes] % 3;
  const int column = data[kImageBytes] / 3;
  const int row = data[kImageBytes + 1] % 26 - 1;
  FuzzEditor editor(data + kImageBytes + 2, size - kImageBytes - 2);
  std::string key = editor.NextKey();
  std::string cell;
  if (family == 0) {
    const int code = column % 10;
    const std::string before = sw7240::DisplayMemoryChannelCell(image, labels, code, row, 8);
    sw7240::EditMemoryChannelCell(image, labels, editor, code, row, cell, key);
    const int protectedRecords[] = {0x12C, 0x006, 0x00A};  // right half, rows 12-14
    if (code >= 5 && row >= 12 && row <= 14 && before.find_first_not_of('-') != std::string::npos) {
      Require(CheckByteRight(image, protectedRecords[row - 12]));
    }
  } else if (family == 1) {
    sw7240::EditCommonSetting(image, editor, column % 2 == 0 ? 10 : 20, row, cell, key);
  } else {
    sw7240::EditFreeFrequency(image, editor, column % 2 == 0 ? 15 : 16, row, cell, key);
  }
  Require(image.Size() == static_cast<int>(kImageBytes));
  return 0;
}
