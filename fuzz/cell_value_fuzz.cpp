// SPDX-License-Identifier: GPL-3.0-or-later
// Any image and any text stored into any cell of the nine screens: a refused text changes
// nothing and says why; a stored one changes exactly the bytes it lists, the cell then shows
// what ShownAfter promised, and what it shows stores back to itself.
//
// Input: 464 image bytes, a byte choosing the screen, one the field code (0-20), one the row,
// then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "fuzz_input.h"
#include "radio/cell_values.h"
#include "radio/channel_labels.h"

namespace {

using sw7240::fuzz::kImageBytes;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kImageBytes + 3) return 0;
  static const std::string labels = sw7240::BuildChannelLabels();
  const sw7240::MemoryImage before = sw7240::fuzz::ImageFromInput(data, size);
  const sw7240::CodecContext context{61 + data[kImageBytes] % 9, &labels};
  const int field = data[kImageBytes + 1] % 21;
  const int row = data[kImageBytes + 2] % 64 - 1;
  const std::string text(reinterpret_cast<const char*>(data) + kImageBytes + 3,
                         size - kImageBytes - 3);

  const sw7240::ShownValue promised = sw7240::ShownAfter(before, context, field, row, text);
  sw7240::MemoryImage image = before;
  const sw7240::CellStore store = sw7240::StoreCellText(image, context, field, row, text);
  Require(store.stored == promised.taken);
  if (!store.stored) {
    Require(image.Raw() == before.Raw());
    Require(!store.refusal.reason.empty());
    return 0;
  }
  sw7240::MemoryImage expected = before;
  for (const sw7240::ByteWrite& w : store.writes) expected.WriteByte(w.address, w.value);
  Require(image.Raw() == expected.Raw());
  const std::string shown = sw7240::CellText(image, context, field, row);
  Require(shown == promised.text);
  const sw7240::ShownValue again =
      sw7240::ShownAfter(image, context, field, row, sw7240::Trimmed(shown));
  Require(again.taken && again.text == shown);
  return 0;
}
