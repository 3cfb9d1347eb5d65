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

#include <string>
#include <string_view>

#include "core/state.h"
#include "platform/dos_files.h"
#include "radio/memory_image.h"

namespace sw7240 {

// What a read found besides its result, for messages that name the line.
struct CloneFileReport {
  size_t blocksRead = 0;  // records accepted
  int faultLine = 0;      // the line (from 1) that broke the format; 0 when none did
};

// Both return 0 or an error number, and leave it in LastError as well.
int ReadCloneFile(ProgramState& state, const std::string& name, const std::string& modelCode,
                  const std::string& modelVersion);
// The same, telling where reading stopped.
int ReadCloneFileReporting(ProgramState& state, const std::string& name,
                           const std::string& modelCode, const std::string& modelVersion,
                           CloneFileReport& report);
int WriteCloneFile(ProgramState& state, const std::string& name, const std::string& modelCode,
                   const std::string& modelVersion);

// Opens a DOS file or device by the first letter of `mode`, either case: "I" a regular file
// (or nul) for reading, "O" for writing (created or truncated, in place: for devices and
// probes; saving goes through WriteCloneFile), "R" for reading and writing. Returns 0, or the
// error number, which it also leaves in LastError; another letter opens nothing and returns
// LastError as it is.
int OpenFileByMode(ProgramState& state, const std::string& name, const std::string& mode,
                   FileDescriptor& fd);

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);
// Two upper-case hexadecimal digits per byte.
std::string HexEncode(const Bytes& bytes);
// One byte per pair of digits (either case); an unpaired last character is ignored, and a
// pair counts only its leading hexadecimal digits.
Bytes HexDecode(const std::string& text);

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
