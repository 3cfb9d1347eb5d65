// SPDX-License-Identifier: GPL-3.0-or-later
// Clone data files (.QLX and the region presets): a header line of model code and version,
// then one line per block of hexadecimal address, length and data.
//
// How it works: the writer builds the whole text (1170 bytes for the 29 blocks) and hands it
// to the file layer, which replaces the file only once all of it is on disk, so a failed save
// leaves the old file as it was. The reader decodes into a copy of the image and stores it
// only when the file was read without a fault, so a broken file never leaves a mix of two
// files behind; a file that simply ends early still loads the blocks it has. Lines end at LF
// (one CR before it is dropped), a last line may lack its line end, and a single DOS end mark
// (0x1A) as the file's last byte is ignored. Only regular files and "nul" are read, and lines
// far longer than a record end the reading, so no content can make it hang or grow.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/state_folder.h"
#include "radio/memory_image.h"

namespace sw7240 {

// What a read or a save came to: what the screen puts on the status line and the command line
// tells in words.
struct CloneFileResult {
  int error = 0;          // 0, 78 ("Irregal format file") or the file layer's error number
  size_t blocksRead = 0;  // read: the records accepted
  int faultLine = 0;      // read: the line (from 1) that broke the format; 0 when none did
  // save: another program had saved the file since it was read or written here; this says
  // where what it held then is kept (or why it could not be). Empty otherwise.
  std::string notice;
};

// Reads a clone data file into `image`, which changes only when the file was read without a
// fault (error 0). `header` is the model code followed by the model version. `reading`, if
// given, hears that the file is open and is being read (not after a failed open).
CloneFileResult ReadCloneFile(const DosFiles& files, const std::string& name,
                              std::string_view header, MemoryImage& image,
                              const std::function<void()>& reading = {});
// Replaces the file with the image as a whole. With a state folder, what another program saved
// there since it was last read or written here is kept in the history first.
CloneFileResult WriteCloneFile(const DosFiles& files, StateFolder* history, const std::string& name,
                               std::string_view header, const MemoryImage& image);

// The clone data file text of an image: header line, then one record per block, CR LF ends.
std::string CloneFileText(const MemoryImage& image, std::string_view header);

// Decodes clone data file text, fed in pieces as it is read, into a copy of an image.
class CloneFileDecoder {
 public:
  CloneFileDecoder(const MemoryImage& image, std::string header)
      : image_(image), header_(std::move(header)) {}
  // Takes the next bytes of the file; false once a fault ended the decoding.
  bool Feed(std::string_view bytes);
  // The end of the file: decodes a last line without line end. Returns 0 or 78.
  int Finish();
  int Result() const { return result_; }
  // The image with every accepted block stored.
  const MemoryImage& Image() const { return image_; }
  size_t BlocksRead() const { return block_; }
  // The line being decoded: after a fault, the line that broke the format.
  int Line() const { return lineNumber_; }

 private:
  void TakeLine(std::string_view line);

  MemoryImage image_;
  std::string header_;
  std::string line_;  // the line read so far, never much longer than a record
  size_t block_ = 0;  // records accepted so far
  int lineNumber_ = 1;
  bool headerSeen_ = false;
  int result_ = 0;
};

}  // namespace sw7240
