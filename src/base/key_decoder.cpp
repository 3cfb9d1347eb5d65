// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/key_decoder.h"

#include <string_view>

#include "base/cp437.h"
#include "base/keys.h"

namespace sw7240 {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxParams = 32;
constexpr std::string_view kPasteStart = "200";
constexpr std::string_view kPasteEnd = "\x1B[201~";

// The key tables read best one case to a line.
// clang-format off
// Cursor and editing keys common to CSI and SS3 finals.
std::optional<std::string> CursorKey(uint8_t final) {
  switch (final) {
    case 'A': return std::string(KeyUp);
    case 'B': return std::string(KeyDown);
    case 'C': return std::string(KeyRight);
    case 'D': return std::string(KeyLeft);
    case 'H': return std::string(KeyHome);
    case 'F': return std::string(KeyEnd);
    default: return std::nullopt;
  }
}

// rxvt: Shift (CSI) and Ctrl (SS3) with an arrow give the arrow's final in lower case.
std::optional<std::string> RxvtArrow(uint8_t final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  return CursorKey(static_cast<uint8_t>(final - 'a' + 'A'));
}

// ESC [ n ~ and rxvt's ESC [ n ^ / $ / @ (Ctrl, Shift, Ctrl+Shift).
std::optional<std::string> NumberedKey(int n) {
  switch (n) {
    case 1: case 7: return std::string(KeyHome);
    case 2: return std::string(KeyInsert);
    case 3: return std::string(KeyDelete);
    case 4: case 8: return std::string(KeyEnd);
    case 5: return std::string(KeyPageUp);
    case 6: return std::string(KeyPageDown);
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(n - 11);
    case 23: return std::string(KeyF11);
    case 24: return std::string(KeyF12);
    default: return std::nullopt;
  }
}

// The first parameter: -1 when absent, -2 when the parameters are not plain numbers
// (private sequences such as reports start with '<', '=', '>' or '?').
int FirstParameter(std::string_view params) {
  if (params.empty() || params.front() == ';') return -1;
  int n = 0;
  for (char c : params) {
    if (c == ';') break;
    if (c < '0' || c > '9') return -2;
    n = n * 10 + (c - '0');
    if (n > 9999) return -2;
  }
  return n;
}

std::optional<std::string> MapCsi(std::string_view params, uint8_t final) {
  const int n = FirstParameter(params);
  if (n == -2) return std::nullopt;
  if (auto key = CursorKey(final)) return key;
  if (params.empty()) {
    if (auto key = RxvtArrow(final)) return key;
  }
  switch (final) {
    case 'P':
      // st's Delete outside keypad-transmit mode; xterm's F1 with modifiers: ESC [ 1 ; m P.
      if (n == -1) return std::string(KeyDelete);
      if (n == 1) return FunctionKey(1);
      return std::nullopt;
    case 'Q': case 'R': case 'S':
      // xterm's F2-F4 with modifiers: ESC [ 1 ; m Q.
      if (n == -1 || n == 1) return FunctionKey(final - 'P' + 1);
      return std::nullopt;
    case 'h': case 'l':
      // st's Insert and Shift+Insert outside keypad-transmit mode (the codes that set and
      // reset insert mode).
      if (params == "4") return std::string(KeyInsert);
      return std::nullopt;
    case 'Z': return std::string(KeyShiftTab);
    case '~': case '^': case '$': case '@': return NumberedKey(n);
    default: return std::nullopt;
  }
}

std::optional<std::string> MapSs3(uint8_t final) {
  if (auto key = CursorKey(final)) return key;
  if (auto key = RxvtArrow(final)) return key;
  if (final >= 'P' && final <= 'S') return FunctionKey(final - 'P' + 1);
  // The keypad in application mode.
  if (final == 'M') return std::string("\r");
  if (final == 'X') return std::string("=");
  if (final >= 'j' && final <= 'y') return std::string(1, "*+,-./0123456789"[final - 'j']);
  return std::nullopt;
}

// clang-format on

// A decoded character that is a real code point written in the fewest bytes.
bool IsShortestUtf8(char32_t codePoint, int length) {
  static constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  return codePoint >= kShortest[length] && codePoint <= 0x10FFFF &&
         (codePoint < 0xD800 || codePoint > 0xDFFF);
}

bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsParameter(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

}  // namespace

void KeyDecoder::Add(uint8_t byte, int64_t nowMs) {
  Timeout(nowMs);  // a byte after the wait does not belong to what was held
  lastByteMs_ = nowMs;
  switch (state_) {
    case State::kGround:
      Ground(byte);
      break;
    case State::kEscape:
      Escape(byte);
      break;
    case State::kCsi:
      Csi(byte);
      break;
    case State::kSs3:
      Ss3(byte);
      break;
    case State::kLinuxFunction:
      if (byte == kEsc) {
        Reset();
        state_ = State::kEscape;
      } else if (IsFinal(byte)) {
        if (byte >= 'A' && byte <= 'E') Emit(FunctionKey(byte - 'A' + 1));
        Reset();
      } else {
        Reset();
        Ground(byte);
      }
      break;
    case State::kMouse:
      if (--remaining_ == 0) Reset();
      break;
    case State::kUtf8:
      Utf8(byte);
      break;
    case State::kPaste:
      Paste(byte);
      break;
    case State::kString:
      String(byte);
      break;
  }
}

void KeyDecoder::Timeout(int64_t nowMs) {
  const std::optional<int64_t> deadline = Deadline();
  if (deadline && nowMs >= *deadline) Settle();
}

std::optional<std::string> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front().text);
  keys_.pop_front();
  return key;
}

bool KeyDecoder::NextCameWithEscape() const { return !keys_.empty() && keys_.front().withEscape; }

std::optional<int64_t> KeyDecoder::Deadline() const {
  switch (state_) {
    case State::kGround:
      return std::nullopt;
    case State::kEscape:
      return lastByteMs_ + kLoneEscapeMs;
    case State::kPaste:
      return lastByteMs_ + kPasteQuietMs;
    default:
      return lastByteMs_ + kUnfinishedMs;
  }
}

void KeyDecoder::Ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == 0x7F) {
    Emit(std::string(KeyBackspace));
  } else if (byte == '\n') {
    Emit(std::string(KeyEnter));
  } else if (byte == 0) {
    Emit(std::string(KeyCtrlAt));
  } else if (byte < 0x80) {
    Emit(std::string(1, static_cast<char>(byte)));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8Length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    remaining_ = utf8Length_ - 1;
    codePoint_ = byte & (0x7F >> utf8Length_);
    state_ = State::kUtf8;
  }
  // Anything else is not UTF-8: dropped.
}

void KeyDecoder::Escape(uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    // After ESC ESC this is rxvt's Alt with a key, which comes out plain.
    params_.clear();
    state_ = byte == '[' ? State::kCsi : State::kSs3;
  } else if ((byte == ']' || (byte == 'P' && answersUntilMs_ >= lastByteMs_)) && !doubleEscape_) {
    answer_.assign(1, static_cast<char>(byte));
    stringEscape_ = false;
    state_ = State::kString;
  } else if (byte == kEsc) {
    if (doubleEscape_) Emit(std::string(KeyEsc));  // the first of three was alone
    doubleEscape_ = true;
  } else {
    // ESC x: Esc then x (Esc then a key in a multiplexer, or Alt+x); ESC ESC x: Esc, Esc, x.
    EscapeThen(byte);
  }
}

void KeyDecoder::EmitEscapes() {
  const bool twice = doubleEscape_;
  Reset();
  Emit(std::string(KeyEsc));
  withEscape_ = true;
  if (twice) Emit(std::string(KeyEsc));
}

void KeyDecoder::EscapeThen(uint8_t byte) {
  EmitEscapes();
  Ground(byte);
  if (state_ != State::kUtf8) withEscape_ = false;  // else until the character is whole
}

void KeyDecoder::String(uint8_t byte) {
  if (stringEscape_) {
    stringEscape_ = false;
    if (byte == '\\') {
      PushAnswer(std::move(answer_));
      Reset();
    } else {
      // Cut short by a new sequence.
      Reset();
      state_ = State::kEscape;
      Escape(byte);
    }
  } else if (byte == kEsc) {
    stringEscape_ = true;
  } else if (byte == 0x07 && answer_[0] == ']') {
    PushAnswer(std::move(answer_));
    Reset();
  } else if (answer_.size() <= kMaxAnswer) {
    answer_.push_back(static_cast<char>(byte));
  }
}

void KeyDecoder::Csi(uint8_t byte) {
  if (params_.empty() && !overflow_ && byte == '[') {
    state_ = State::kLinuxFunction;
  } else if (params_.empty() && !overflow_ && byte == 'M') {
    state_ = State::kMouse;  // an X10 mouse report: three raw bytes follow
    remaining_ = 3;
  } else if (byte == kEsc) {
    Reset();
    state_ = State::kEscape;
  } else if (byte == '$' && !params_.empty() && params_.back() >= '0' && params_.back() <= '9') {
    if (!overflow_) {
      if (auto key = MapCsi(params_, byte)) Emit(*key);
    }
    Reset();
  } else if (IsParameter(byte)) {
    if (params_.size() < kMaxParams) {
      params_.push_back(static_cast<char>(byte));
    } else {
      overflow_ = true;
    }
  } else if (byte == '~' && !overflow_ && params_ == kPasteStart) {
    Reset();
    state_ = State::kPaste;
  } else if (IsFinal(byte)) {
    if (!overflow_ && byte == 'c' && params_.starts_with('?')) {
      // The device attributes: the last answer to the questions asked.
      PushAnswer("[" + params_ + "c");
      answersUntilMs_ = -1;
    } else if (!overflow_) {
      if (auto key = MapCsi(params_, byte)) Emit(*key);
    }
    Reset();
  } else {
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::Paste(uint8_t byte) {
  // Past the limit only the tail is kept, to see the end mark in.
  if (pasted_.size() >= kMaxPaste + kPasteEnd.size()) {
    pasted_.erase(kMaxPaste, 1);
  }
  pasted_.push_back(static_cast<char>(byte));
  if (pasted_.ends_with(kPasteEnd)) {
    pasted_.resize(pasted_.size() - kPasteEnd.size());
    EndPaste();
  }
}

void KeyDecoder::EndPaste() {
  // What code page 437 cannot show is left out, as it is when typed.
  std::string text = std::string(KeyPastePrefix) +
                     Cp437FromUtf8(std::string_view(pasted_).substr(0, kMaxPaste), std::nullopt);
  Reset();
  Emit(std::move(text));
}

void KeyDecoder::Ss3(uint8_t byte) {
  if (byte == kEsc) {
    Reset();
    state_ = State::kEscape;
  } else if (byte >= 0x30 && byte <= 0x3F) {
    // Old xterms put the modifier here: ESC O 5 A.
    if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(byte));
  } else if (IsFinal(byte)) {
    if (auto key = MapSs3(byte)) Emit(*key);
    Reset();
  } else {
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::Utf8(uint8_t byte) {
  if (byte < 0x80 || byte > 0xBF) {
    Reset();  // broken character dropped; the byte starts afresh
    Ground(byte);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--remaining_ > 0) return;
  const std::optional<uint8_t> ch =
      IsShortestUtf8(codePoint_, utf8Length_) ? Cp437FromUnicode(codePoint_) : std::nullopt;
  if (ch) Emit(std::string(1, static_cast<char>(*ch)));
  Reset();
}

void KeyDecoder::Settle() {
  if (state_ == State::kPaste) {
    EndPaste();  // the end mark never came: the paste is what arrived
  } else if (state_ == State::kEscape) {
    EmitEscapes();
    withEscape_ = false;
  } else if ((state_ == State::kCsi || state_ == State::kSs3) && params_.empty() && !overflow_) {
    // Nothing came after ESC [ or ESC O: typed, not sent by a key.
    EscapeThen(state_ == State::kCsi ? '[' : 'O');
  } else if (state_ == State::kString && answer_.size() == 1 && !stringEscape_) {
    EscapeThen(static_cast<uint8_t>(answer_[0]));
  } else {
    Reset();
  }
}

void KeyDecoder::Emit(std::string key) { keys_.push_back({std::move(key), withEscape_}); }

std::optional<std::string> KeyDecoder::NextAnswer() {
  if (answers_.empty()) return std::nullopt;
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void KeyDecoder::ExpectAnswers(int64_t untilMs) { answersUntilMs_ = untilMs; }

void KeyDecoder::PushAnswer(std::string answer) {
  if (answer.size() > kMaxAnswer) return;
  // Answers nobody takes do not pile up.
  if (answers_.size() >= kMaxAnswers) answers_.pop_front();
  answers_.push_back(std::move(answer));
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  params_.clear();
  overflow_ = false;
  doubleEscape_ = false;
  stringEscape_ = false;
  withEscape_ = false;
  remaining_ = 0;
  pasted_.clear();
  answer_.clear();
}

}  // namespace sw7240
