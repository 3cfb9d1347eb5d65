// Any image on every cell of all nine table screens, through the codec's two entry points as
// the tables call them: each cell shows in exactly its width and decoding never changes the
// image; then one edit of any cell with any keys keeps the image's size and every cell still
// decodes.
//
// Input: 464 image bytes, then a byte choosing the screen, one the field, one the row, then
// the keys (0 and the next byte make an extended key).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/definition_data.h"
#include "fuzz_input.h"
#include "radio/channel_labels.h"
#include "radio/codec.h"
#include "tables/screen_def.h"

namespace {

using sw7240::fuzz::kImageBytes;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Answers the codec's editors from the key bytes; out of keys, it leaves with Esc.
class ScriptedEditor final : public sw7240::CellEditor {
 public:
  ScriptedEditor(const uint8_t* keys, size_t size) : keys_(keys, size) {}

  std::string NextKey() { return keys_.Next(); }

  void ChooseOption(const std::string& options, std::string& text, std::string& key, int) override {
    const size_t w = text.size();
    if (w == 0 || options.size() < w) return;
    for (size_t turn = 0; key != "\x0D" && key != "\x1B"; key = NextKey()) {
      turn += key.empty() ? 1 : static_cast<unsigned char>(key.back());
      text = options.substr(turn % (options.size() / w) * w, w);
    }
  }

  std::string EditLine(int width, int, const std::string& allowed, std::string& key,
                       const std::string& initial, int) override {
    std::string text = initial;
    text.resize(static_cast<size_t>(width < 0 ? 0 : width), ' ');
    size_t cursor = 0;
    for (;; key = NextKey()) {
      if (key == "\x0D" || key == "\x1B" || key.size() != 1) return text;
      if (allowed.find(key[0]) != std::string::npos && cursor < text.size())
        text[cursor++] = key[0];
    }
  }

 private:
  sw7240::fuzz::FuzzKeys keys_;
};

void DecodeEveryCell(const sw7240::MemoryImage& image, const sw7240::TableSet& tables,
                     const std::string& labels) {
  const std::string before = image.Raw();
  for (int code = sw7240::kFirstTableCode; code <= sw7240::kLastTableCode; ++code) {
    const sw7240::CodecContext context{code, &labels};
    for (const sw7240::FieldDef& field : tables.Fields(code)) {
      for (int row = 0; row < tables.Screen(code).rowCount; ++row) {
        int width = field.width;
        const std::string text = sw7240::DisplayField(image, context, field.fieldCode, row, width);
        Require(width >= 0 && text.size() == static_cast<size_t>(width));
      }
    }
  }
  Require(image.Raw() == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sw7240::MemoryImage image = sw7240::fuzz::ImageFromInput(data, size);
  // Read once: the definitions are fixed, and reading them would cost more than the run.
  static const std::string labels = sw7240::BuildChannelLabels();
  static const sw7240::TableSet tables =
      sw7240::ReadTableSet(sw7240::DefinitionTableText("screens"), true);

  DecodeEveryCell(image, tables, labels);
  if (size < kImageBytes + 3) return 0;

  const int code = sw7240::kFirstTableCode + data[kImageBytes] % sw7240::kTableScreenCount;
  const auto& fields = tables.Fields(code);
  if (fields.empty()) return 0;
  const sw7240::FieldDef& field = fields[data[kImageBytes + 1] % fields.size()];
  const int rows = tables.Screen(code).rowCount;
  const int row = rows > 0 ? data[kImageBytes + 2] % rows : 0;
  ScriptedEditor editor(data + kImageBytes + 3, size - kImageBytes - 3);
  const sw7240::CodecContext context{code, &labels};
  int width = field.width;
  std::string cell = sw7240::DisplayField(image, context, field.fieldCode, row, width);
  (void)sw7240::EditField(image, context, editor, field.fieldCode, row, cell, editor.NextKey());
  Require(image.Size() == static_cast<int>(kImageBytes));
  DecodeEveryCell(image, tables, labels);
  return 0;
}
