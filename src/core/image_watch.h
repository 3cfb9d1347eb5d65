// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps the user's work when the program ends, as the program's flow sees it: told of the
// memory image before every key wait (an edit may have happened since the last) and whenever
// the image is what a file or a radio holds, so that an end by any way out can keep what was
// not saved. The program's own lives in app/; tests leave it out.
#pragma once

#include <string_view>

namespace sw7240 {

struct ProgramState;
class MemoryImage;

class ImageWatch {
 public:
  virtual ~ImageWatch() = default;
  // The program is about to wait for a key.
  virtual void BeforeKeyWait(const ProgramState& state) = 0;
  // A Load or a Save succeeded: the image is what that file holds.
  virtual void MatchesFile(const ProgramState& state) = 0;
  // A Clone In (readFromRadio) or Clone Out succeeded on state.serialPortNumber.
  virtual void MatchesRadio(const ProgramState& state, bool readFromRadio) = 0;
  // A Load or a Clone In (`command`) put another memory in the image in place of `before`;
  // told before MatchesFile or MatchesRadio, while state.currentFileName is still before's.
  virtual void Replaced(const ProgramState& state, const MemoryImage& before,
                        std::string_view command) = 0;
  // A Clone Out on state.serialPortNumber failed while sending block `block` of `blockCount`:
  // the radio holds part of the image.
  virtual void WriteFailed(const ProgramState& state, int block, int blockCount) = 0;
};

}  // namespace sw7240
