// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/history.h"

#include "base/text.h"
#include "files/clone_file.h"
#include "radio/cell_values.h"

namespace sw7240 {

namespace {

// The DSC ID's row in the right-hand table of the COMMON screen.
constexpr int kCommonScreen = 69;
constexpr int kCommonRight = 20;
constexpr int kDscIdRow = 4;

}  // namespace

std::string DscIdText(const MemoryImage& image) {
  return Trimmed(CellText(image, CodecContext{kCommonScreen, nullptr}, kCommonRight, kDscIdRow));
}

KeepResult KeepImage(StateFolder& folder, const CopyKind& kind, std::string_view source,
                     const MemoryImage& image, std::string_view header) {
  // The ID is read from the same image that is written out as text, so the copy's name and its
  // content agree.
  return folder.Keep(kind, source, DscIdText(image), CloneFileText(image, header));
}

KeepResult KeepReplacedFile(StateFolder& folder, std::string_view fileName,
                            std::string_view content, const MemoryImage& layout,
                            std::string_view header) {
  CloneFileDecoder decoder(layout, std::string(header));
  // The order matters: Finish runs only once Feed has taken the content, and the block count is
  // compared last. A file that decodes without error but holds fewer blocks than the layout still
  // counts as undecoded.
  const bool decoded = decoder.Feed(content) && decoder.Finish() == 0 &&
                       decoder.BlocksRead() == layout.Blocks().size();
  // What is kept is the content as given, not a new encoding of the decoded image. Decoding only
  // decides the name, so a file that fails to decode is kept too.
  return folder.Keep(KeptKind::kReplaced, fileName, decoded ? DscIdText(decoder.Image()) : "-",
                     content);
}

}  // namespace sw7240
