// SPDX-License-Identifier: GPL-3.0-or-later
// What the program keeps in the state folder (platform/state_folder.h): memory images as
// clone data files, named by the radio's DSC ID as the COMMON screen shows it.
#pragma once

#include <string>
#include <string_view>

#include "platform/state_folder.h"
#include "radio/memory_image.h"

namespace sw7240 {

// The DSC ID as the COMMON screen shows it: its ten digits, or "OFF".
std::string DscIdText(const MemoryImage& image);

// Keeps an image as a clone data file (`header`: model code and version). `source` is the
// port's device for a radio's memory, the file's name for a recovery copy.
KeepResult KeepImage(StateFolder& folder, const CopyKind& kind, std::string_view source,
                     const MemoryImage& image, std::string_view header);
// Keeps the content of a file about to be replaced, as it is, named by the DSC ID it holds
// ("-" when it is no clone data file of this layout).
KeepResult KeepReplacedFile(StateFolder& folder, std::string_view fileName,
                            std::string_view content, const MemoryImage& layout,
                            std::string_view header);

}  // namespace sw7240
