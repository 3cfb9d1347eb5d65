// SPDX-License-Identifier: GPL-3.0-or-later
// Any image on every cell of all nine table screens, as the tables show them: each cell shows
// in exactly its width and decoding never changes the image; then one edit of any cell with
// any keys, through the cell editor of the screens, keeps the image's size and every cell still
// decodes.
//
// Input: 464 image bytes, then a byte choosing the screen, one the field, one the row, then
// the keys (0 and the next byte make an extended key).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/definition_data.h"
#include "core/state.h"
#include "fuzz_input.h"
#include "radio/channel_labels.h"
#include "radio/codec.h"
#include "tables/screen_def.h"
#include "ui/cell_editor.h"

namespace {

using sw7240::fuzz::kImageBytes;

void Require(bool condition) {
  if (!condition) std::abort();
}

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
  // Read once: the definitions are fixed, and reading them would cost more than the run.
  static const std::string labels = sw7240::BuildChannelLabels();
  static const sw7240::TableSet tables =
      sw7240::ReadTableSet(sw7240::DefinitionTableText("screens"), true);

  DecodeEveryCell(sw7240::fuzz::ImageFromInput(data, size), tables, labels);
  if (size < kImageBytes + 3) return 0;

  const int code = sw7240::kFirstTableCode + data[kImageBytes] % sw7240::kTableScreenCount;
  const auto& fields = tables.Fields(code);
  if (fields.empty()) return 0;
  const sw7240::FieldDef& field = fields[data[kImageBytes + 1] % fields.size()];
  const int rows = tables.Screen(code).rowCount;
  const int row = rows > 0 ? data[kImageBytes + 2] % rows : 0;
  sw7240::fuzz::FuzzKeyTerminal terminal(data + kImageBytes + 3, size - kImageBytes - 3);
  sw7240::Platform platform;
  platform.terminal = &terminal;
  sw7240::ProgramState state(platform);
  state.image = sw7240::fuzz::ImageFromInput(data, size);
  state.screen.MoveCursor(5, 1 + field.column);
  const sw7240::CodecContext context{code, &labels};
  (void)sw7240::EditCell(state, context, field.fieldCode, row, terminal.NextKey());
  Require(state.image.Size() == static_cast<int>(kImageBytes));
  DecodeEveryCell(state.image, tables, labels);
  return 0;
}
