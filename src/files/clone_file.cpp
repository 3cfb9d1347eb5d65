// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/clone_file.h"

#include "base/hex.h"
#include "base/text.h"
#include "files/history.h"

namespace sw7240 {

namespace {

// A record is 6 + 2 * 16 characters; spaces around it are allowed, but nothing near this.
constexpr size_t kMaxLineLength = 1024;
constexpr int kIrregularFormat = 78;
// Far beyond any clone data file; a longer one is read no further.
constexpr size_t kLargestCloneFile = 1 << 20;

// A record's address and length fields: the address's two bytes, high byte first, and the
// length's one.
std::string RecordFields(const Block& block) {
  const char fields[] = {static_cast<char>((block.address >> 8) & 0xFF),
                         static_cast<char>(block.address & 0xFF),
                         static_cast<char>(block.length & 0xFF)};
  return HexEncode(std::string_view(fields, 3));
}

}  // namespace

std::string CloneFileText(const MemoryImage& image, std::string_view header) {
  std::string text(header);
  text += "\r\n";
  for (const Block& block : image.Blocks()) {
    text += RecordFields(block);
    text += HexEncode(image.ReadBytes(block.address, block.length));
    text += "\r\n";
  }
  return text;
}

bool CloneFileDecoder::Feed(std::string_view bytes) {
  while (result_ == 0 && !bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // Tested before appending, so the buffer stays within the limit even when a line without an
    // end arrives over many calls.
    if (line_.size() + piece.size() > kMaxLineLength) {
      result_ = kIrregularFormat;
      break;
    }
    line_ += piece;
    // An unfinished line stays in line_, and the next Feed or Finish continues it.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    TakeLine(line_);
    line_.clear();
    // Not advanced after a fault, so Line() still names the line that caused it.
    if (result_ == 0) ++lineNumber_;
  }
  return result_ == 0;
}

int CloneFileDecoder::Finish() {
  if (result_ != 0) return result_;
  // The end mark goes first, because it would hide a CR standing before it. After a final line end
  // it is alone in the buffer, which then becomes empty.
  if (!line_.empty() && line_.back() == '\x1A') line_.pop_back();
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  // Nothing after the final line end: no further line.
  if (!line_.empty()) TakeLine(line_);
  line_.clear();
  return result_;
}

void CloneFileDecoder::TakeLine(std::string_view raw) {
  const std::string_view line = TrimmedView(raw);
  if (!headerSeen_) {
    if (line != header_) result_ = kIrregularFormat;
    headerSeen_ = true;
    return;
  }
  const std::vector<Block>& blocks = image_.Blocks();
  // The whole record is pairs of digits: two of address, one of length, then the data.
  const std::optional<Bytes> record = HexDecode(line);
  if (block_ >= blocks.size() || !record || record->size() < 3) {
    result_ = kIrregularFormat;
    return;
  }
  const Block& block = blocks[block_];
  const auto byte = [&record](size_t i) { return static_cast<unsigned char>((*record)[i]); };
  if (byte(0) * 256 + byte(1) != block.address || byte(2) != block.length ||
      record->size() != 3 + static_cast<size_t>(block.length)) {
    result_ = kIrregularFormat;
    return;
  }
  image_.WriteBytes(block.address, record->substr(3));
  ++block_;
}

CloneFileResult ReadCloneFile(const DosFiles& files, const std::string& name,
                              std::string_view header, MemoryImage& image,
                              const std::function<void()>& reading) {
  CloneFileResult result;
  FileDescriptor fd;
  result.error = files.OpenForReading(name, fd);
  if (result.error != 0) return result;
  if (reading) reading();

  CloneFileDecoder decoder(image, std::string(header));
  std::string text;
  result.error = ReadToEnd(fd, text, kLargestCloneFile);
  fd.Close();
  if (result.error == 0) {
    if (!decoder.Feed(text)) {
      result.error = decoder.Result();
    } else if (text.size() > kLargestCloneFile) {
      result.error = kIrregularFormat;  // what follows so much text cannot be blocks
    } else {
      result.error = decoder.Finish();
    }
  }
  result.blocksRead = decoder.BlocksRead();
  result.faultLine = decoder.Result() != 0 ? decoder.Line() : 0;
  if (result.error == 0) image = decoder.Image();
  return result;
}

CloneFileResult WriteCloneFile(const DosFiles& files, StateFolder* history, const std::string& name,
                               std::string_view header, const MemoryImage& image) {
  CloneFileResult result;
  // Another program saved the file since we read or wrote it: its work goes into the
  // history before our Save replaces it.
  auto keepReplaced = [&](std::string_view file, std::string_view content) {
    if (history == nullptr) return;
    const KeepResult kept = KeepReplacedFile(*history, file, content, image, header);
    const std::string changed =
        std::string(file) + " had changed on disk since it was read or written here";
    if (!kept.path.empty()) {
      result.notice = changed + "; what it held then is kept in " + kept.path;
    } else if (!kept.problem.empty()) {
      result.notice = changed + "; what it held then could not be kept: " + kept.problem;
    }
  };
  result.error = files.ReplaceFile(name, CloneFileText(image, header), keepReplaced);
  return result;
}

}  // namespace sw7240
