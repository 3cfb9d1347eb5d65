// SPDX-License-Identifier: GPL-3.0-or-later
// What a terminal emulator would show after the bytes the program sent: the few control
// sequences a terminfo-driven view uses (cursor addressing, graphic rendition with 24-bit
// colours, erasing, automatic margins), each cell's character and colours. Colours are kept as
// the VGA colour numbers they stand for (-1 for a colour that is none of them), so that a
// test can compare the emulated cells with the virtual screen's.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/terminal_colors.h"

namespace sw7240::test {

// Replays a program's terminal output onto a grid of cells, one byte at a time. Feed drives a
// state machine: text is decoded from UTF-8 and drawn at the cursor, while an escape sequence is
// collected up to its final byte and then moves the cursor, erases cells or changes the pen. The
// pen's colours and blink are copied into a cell when it is drawn. All progress is kept between
// calls, so a sequence or character may be split over two Feeds. The screen never scrolls: at the
// bottom row the cursor stays there.
struct VtCell {
  char32_t ch = U' ';
  int fg = 7;
  int bg = 0;
  bool blink = false;
  bool operator==(const VtCell&) const = default;
};

class VtScreen {
 public:
  // Both sizes must be at least 1, since cursor positions are clamped to 0 up to size minus 1.
  // Cells lie row after row: with 80 columns, row 1, column 2 is cell 82.
  VtScreen(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}

  void Feed(std::string_view bytes) {
    // Without the cast, bytes from 0x80 up could be negative and miss the UTF-8 tests in Text.
    for (const char c : bytes) Byte(static_cast<unsigned char>(c));
  }
  const VtCell& At(int row, int column) const {  // 0-based
    return cells_[static_cast<size_t>(row * columns_ + column)];
  }
  int CursorRow() const { return row_; }  // 0-based
  // After the last column is drawn this equals the column count, 80 on an 80-column screen, until
  // the next character wraps.
  int CursorColumn() const { return column_; }
  bool CursorVisible() const { return cursorVisible_; }
  // Sequences this emulator does not know, for the test to show when cells differ.
  const std::vector<std::string>& Unknown() const { return unknown_; }

 private:
  enum class State { kText, kEscape, kCsi, kOsc, kOscEscape, kCharset };

  void Byte(unsigned char b) {
    switch (state_) {
      case State::kText:
        Text(b);
        return;
      case State::kEscape:
        if (b == '[') {
          state_ = State::kCsi;
          sequence_.clear();
        } else if (b == ']') {
          state_ = State::kOsc;
        } else if (b == '(' || b == ')' || b == '*' || b == '+' || b == '#' || b == '%') {
          // These are followed by one more byte, as in ESC ( B; kCharset drops it so that it is
          // not drawn as text.
          state_ = State::kCharset;
        } else {
          state_ = State::kText;  // ESC =, ESC >, ESC 7, ESC 8, ESC c ...: nothing drawn
        }
        return;
      case State::kCharset:
        state_ = State::kText;
        return;
      case State::kOsc:
        if (b == 0x07) state_ = State::kText;
        if (b == 0x1B) state_ = State::kOscEscape;
        return;
      case State::kOscEscape:
        state_ = b == '\\' ? State::kText : State::kOsc;
        return;
      case State::kCsi:
        // Parameter bytes lie below 0x40, so the first byte in this range ends the sequence and
        // names the command.
        if (b >= 0x40 && b <= 0x7E) {
          Csi(static_cast<char>(b));
          state_ = State::kText;
        } else {
          sequence_.push_back(static_cast<char>(b));
        }
        return;
    }
  }

  void Text(unsigned char b) {
    if (b == 0x1B) {
      state_ = State::kEscape;
      return;
    }
    if (pending_ > 0) {  // a UTF-8 continuation byte
      // Each continuation byte adds six bits. For E2 95 91, code_ goes from 2 to 0x95 to 0x2551,
      // which is drawn when pending_ reaches 0.
      code_ = (code_ << 6) | (b & 0x3F);
      if (--pending_ == 0) Put(code_);
      return;
    }
    if (b >= 0xF0) {
      code_ = b & 0x07;
      pending_ = 3;
    } else if (b >= 0xE0) {
      code_ = b & 0x0F;
      pending_ = 2;
    } else if (b >= 0xC0) {
      code_ = b & 0x1F;
      pending_ = 1;
    } else if (b == '\r') {
      column_ = 0;
    } else if (b == '\n') {
      row_ = std::min(row_ + 1, rows_ - 1);
    } else if (b == '\b') {
      column_ = std::max(column_ - 1, 0);
    } else if (b >= 0x20) {
      Put(b);
    }
  }

  void Put(char32_t ch) {
    // The wrap waits for the next character, so a full row of 80 leaves the cursor in that row and
    // only the 81st character moves on. With wrapping off, that character overwrites the last
    // column.
    if (column_ >= columns_) {
      if (!autoWrap_) {
        column_ = columns_ - 1;
      } else {
        column_ = 0;
        row_ = std::min(row_ + 1, rows_ - 1);
      }
    }
    cells_[static_cast<size_t>(row_ * columns_ + column_)] = {ch, fg_, bg_, blink_};
    last_ = ch;
    ++column_;
  }

  // An empty parameter becomes -1, so that callers can tell it from 0: 5;;7 gives 5, -1, 7, and an
  // empty sequence gives a single -1. A leading ? is skipped.
  std::vector<int> Parameters() const {
    std::vector<int> values;
    int value = -1;
    for (const char c : sequence_) {
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';' || c == ':') {
        values.push_back(value);
        value = -1;
      }
    }
    values.push_back(value);
    return values;
  }

  void Erase(int from, int to) {  // cells from..to-1 of the whole screen, in the pen's colours
    for (int i = from; i < to; ++i) cells_[static_cast<size_t>(i)] = {U' ', fg_, bg_, false};
  }

  void Csi(char final) {
    const bool privateMode = !sequence_.empty() && (sequence_[0] == '?' || sequence_[0] == '>');
    const std::vector<int> p = Parameters();
    auto at = [&p](size_t i, int otherwise) {
      return i < p.size() && p[i] >= 0 ? p[i] : otherwise;
    };
    // After a full row column_ is one past the end; without the min, an erase would start in the
    // next row.
    const int here = row_ * columns_ + std::min(column_, columns_ - 1);
    if (privateMode) {
      for (const int mode : p) {
        if (final != 'h' && final != 'l') break;
        if (mode == 7) autoWrap_ = final == 'h';
        if (mode == 25) cursorVisible_ = final == 'h';
      }
      return;  // the other modes (alternate screen, paste, keypad) draw nothing
    }
    switch (final) {
      case 'H':
      case 'f':
        // Positions in the sequence count from 1: 5;10 means row 4, column 9 here, and no
        // parameters mean the top left cell.
        row_ = std::clamp(at(0, 1) - 1, 0, rows_ - 1);
        column_ = std::clamp(at(1, 1) - 1, 0, columns_ - 1);
        return;
      case 'G':
      case '`':
        column_ = std::clamp(at(0, 1) - 1, 0, columns_ - 1);
        return;
      case 'd':
        row_ = std::clamp(at(0, 1) - 1, 0, rows_ - 1);
        return;
      case 'A':
        row_ = std::max(row_ - at(0, 1), 0);
        return;
      case 'B':
        row_ = std::min(row_ + at(0, 1), rows_ - 1);
        return;
      case 'C':
        column_ = std::min(column_ + at(0, 1), columns_ - 1);
        return;
      case 'D':
        column_ = std::max(column_ - at(0, 1), 0);
        return;
      case 'J': {
        const int mode = at(0, 0);
        if (mode == 0) Erase(here, rows_ * columns_);
        if (mode == 1) Erase(0, here + 1);
        if (mode == 2 || mode == 3) Erase(0, rows_ * columns_);
        return;
      }
      case 'K': {
        const int mode = at(0, 0);
        const int start = row_ * columns_;
        if (mode == 0) Erase(here, start + columns_);
        if (mode == 1) Erase(start, here + 1);
        if (mode == 2) Erase(start, start + columns_);
        return;
      }
      case 'X':
        Erase(here, std::min(here + at(0, 1), row_ * columns_ + columns_));
        return;
      case 'b':
        for (int i = 0; i < at(0, 1); ++i) Put(last_);
        return;
      case 'm':
        Rendition(p);
        return;
      default:
        unknown_.push_back("CSI " + sequence_ + final);
    }
  }

  void Rendition(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      // CSI m without parameters arrives as a single -1 and resets the pen, as 0 does.
      const int v = p[i] < 0 ? 0 : p[i];
      if (v == 0) {
        fg_ = 7;
        bg_ = 0;
        blink_ = false;
      } else if (v == 5) {
        blink_ = true;
      } else if (v == 25) {
        blink_ = false;
      } else if ((v == 38 || v == 48) && i + 4 < p.size() + 0 && p[i + 1] == 2) {
        const int color = Vga(p[i + 2], p[i + 3], p[i + 4]);
        (v == 38 ? fg_ : bg_) = color;
        // Skips the 2 and the three colour values, which would otherwise be read as attributes: a
        // blue of 5 would start blinking.
        i += 4;
      } else if (v == 39) {
        fg_ = 7;
      } else if (v == 49) {
        bg_ = 0;
      } else {
        unknown_.push_back("SGR " + std::to_string(v));
      }
    }
  }

  static int Vga(int r, int g, int b) {
    for (size_t i = 0; i < kVgaPalette.size(); ++i) {
      if (kVgaPalette[i].r == r && kVgaPalette[i].g == g && kVgaPalette[i].b == b) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  int rows_;
  int columns_;
  std::vector<VtCell> cells_;
  State state_ = State::kText;
  std::string sequence_;
  int row_ = 0;
  int column_ = 0;
  int fg_ = 7;
  int bg_ = 0;
  bool blink_ = false;
  bool autoWrap_ = true;
  bool cursorVisible_ = true;
  char32_t code_ = 0;
  int pending_ = 0;
  char32_t last_ = U' ';
  std::vector<std::string> unknown_;
};

}  // namespace sw7240::test
