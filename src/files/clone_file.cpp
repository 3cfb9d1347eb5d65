// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/clone_file.h"

#include "base/text.h"
#include "files/history.h"

namespace sw7240 {

namespace {

// A record is 6 + 2 * 16 characters; spaces around it are allowed, but nothing near this.
constexpr size_t kMaxLineLength = 1024;
constexpr int kIrregularFormat = 78;
// Far beyond any clone data file; a longer one is read no further.
constexpr size_t kLargestCloneFile = 1 << 20;

// Value of the leading hexadecimal digits of a text (0 when there are none).
int LeadingHex(std::string_view text) {
  int value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

// The last `width` digits of a value in upper-case hexadecimal, zero-padded.
std::string HexField(int value, size_t width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(width, '0');
  for (size_t i = width; i-- > 0 && value > 0; value >>= 4) out[i] = kDigits[value & 15];
  return out;
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string HexEncode(const Bytes& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) out += HexField(b, 2);
  return out;
}

Bytes HexDecode(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<char>(LeadingHex(std::string_view(text).substr(i, 2))));
  }
  return out;
}

std::string CloneFileText(const MemoryImage& image, std::string_view header) {
  std::string text(header);
  text += "\r\n";
  for (const Block& block : image.Blocks()) {
    text += HexField(block.address, 4) + HexField(block.length, 2);
    text += HexEncode(image.ReadBytes(block.address, block.length));
    text += "\r\n";
  }
  return text;
}

bool CloneFileDecoder::Feed(std::string_view bytes) {
  while (result_ == 0 && !bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (line_.size() + piece.size() > kMaxLineLength) {
      result_ = kIrregularFormat;
      break;
    }
    line_ += piece;
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    TakeLine(line_);
    line_.clear();
    if (result_ == 0) ++lineNumber_;
  }
  return result_ == 0;
}

int CloneFileDecoder::Finish() {
  if (result_ != 0) return result_;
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
  if (block_ >= blocks.size() || line.size() < 6) {
    result_ = kIrregularFormat;
    return;
  }
  for (char c : line) {
    if (HexDigitValue(c) < 0) {
      result_ = kIrregularFormat;
      return;
    }
  }
  const Block& block = blocks[block_];
  const std::string_view data = line.substr(6);
  if (LeadingHex(line.substr(0, 4)) != block.address ||
      LeadingHex(line.substr(4, 2)) != block.length ||
      data.size() != 2 * static_cast<size_t>(block.length)) {
    result_ = kIrregularFormat;
    return;
  }
  image_.WriteBytes(block.address, HexDecode(std::string(data)));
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
