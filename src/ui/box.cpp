// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/box.h"

#include <string>
#include <string_view>

namespace sw7240 {

namespace {

struct FrameChars {
  char topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

constexpr FrameChars kBoxFrame = {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'};
constexpr FrameChars kAsciiFrame = {'+', '-', '+', '|', '+', '+'};

Cell CurrentColourCell(const VirtualScreen& screen, char ch) {
  Cell cell;
  cell.ch = static_cast<uint8_t>(ch);
  cell.fg = static_cast<uint8_t>(screen.Foreground() & 0x0F);
  cell.bg = static_cast<uint8_t>(screen.Background());
  // A foreground of 16 or more means blinking, with the colour in the low four bits: 20 is colour
  // 4, blinking.
  cell.blink = screen.Foreground() >= 16;
  return cell;
}

void PutRepeated(VirtualScreen& screen, int row, int column, int count, char ch) {
  for (int i = 0; i < count; ++i) screen.PutCell(row, column + i, CurrentColourCell(screen, ch));
}

}  // namespace

void PutText(VirtualScreen& screen, int row, int column, std::string_view text) {
  for (char ch : text) {
    screen.PutCell(row, column, CurrentColourCell(screen, ch));
    ++column;
  }
}

void DrawBox(ProgramState& state, int top, int left, int bottom, int right) {
  const FrameChars& f = state.colorDisplay ? kBoxFrame : kAsciiFrame;
  const int w = right - left - 1;
  // `w` counts the columns between the sides. Nothing is drawn unless there are at least two, so
  // `right` must be at least left + 3.
  if (w <= 1) return;
  VirtualScreen& screen = state.screen;
  const auto line = [&](int row, char first, char last) {
    screen.PutCell(row, left, CurrentColourCell(screen, first));
    PutRepeated(screen, row, left + 1, w, f.horizontal);
    screen.PutCell(row, right, CurrentColourCell(screen, last));
  };
  line(top, f.topLeft, f.topRight);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    screen.PutCell(row, right, CurrentColourCell(screen, f.vertical));
    screen.PutCell(row, left, CurrentColourCell(screen, f.vertical));
  }
  line(bottom, f.bottomLeft, f.bottomRight);
}

void ClearArea(ProgramState& state, int top, int left, int bottom, int right) {
  const int width = right - left + 1;
  // An area one column wide is left as it is.
  if (width <= 1) return;
  for (int row = top; row <= bottom; ++row) PutRepeated(state.screen, row, left, width, ' ');
}

void DrawClearedBox(ProgramState& state, int top, int left, int height, int width) {
  // Height and width are distances to the far corner, not counts: top 3 with height 5 ends on row
  // 8.
  DrawBox(state, top, left, top + height, left + width);
  ClearArea(state, top + 1, left + 1, top + height - 1, left + width - 1);
}

}  // namespace sw7240
