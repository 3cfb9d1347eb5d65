// SPDX-License-Identifier: GPL-3.0-or-later
// The real terminal: the virtual screen drawn through terminfo, keys read from the terminal
// and decoded by KeyDecoder.
//
// How it works: the constructor takes the terminal (raw mode, so Ctrl+C, Ctrl+S, Ctrl+Q and
// the rest arrive as keys; the alternate screen; keypad-transmit mode, so that every key
// sends the codes terminfo names; bracketed paste; the signal handlers) and registers how each
// change is undone; the destructor undoes them in reverse, and the crash handlers can give
// the terminal back too (signals.h). Colours are sent as the palette the screens were made
// for, as exactly as the terminal shows colours (terminal_colors.h). Present() sends the cells
// that changed since the last call, translated from code page 437 to Unicode, in one write; the
// whole window beyond 80 x 25 is kept black. Keys are read from the terminal descriptor, so
// that the decoder is the one path keys take. Every wait sleeps in poll(2) on the terminal and
// the signal pipe: a resize redraws the whole screen (or a notice when the window is smaller
// than 80 x 25); SIGTERM, SIGHUP, SIGINT and a terminal that hangs up or reaches end of input
// end the program with EndProgram, status 128 + the signal number (SIGHUP's for a hang-up).
//
// Questions: the constructor asks the terminal what it cannot know otherwise (whether it has
// more colours than terminfo claims, its background and cursor colours, its cursor style) and
// never waits for the answers: they are taken from the key stream whenever they come. An
// answer that changes the colours redraws the screen (SupportsColor may then change, and a
// waiting ReadKey returns to say so); on the emulators that answer with their background the
// default background is black while the program runs (their borders around the cells too).
//
// The cursor: an entry inserting shows the terminal's cursor, as an underline where the
// terminal can be told and its style given back, in the colour of the text under it where
// the terminal said which colour to give back; overwriting, the cell under the cursor is drawn
// in reverse and the terminal's cursor hidden, so its character reads on every emulator. On
// the way out the cursor's colour and style are set back to the answers, or left alone. On a
// terminal that cannot hide its cursor, it is parked on a blank cell outside the frames.
#pragma once

#include <termios.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/key_decoder.h"
#include "base/terminal_colors.h"
#include "base/undo_stack.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace sw7240 {

class TtyTerminal final : public Terminal {
 public:
  // Takes the terminal on inFd and outFd (standard input and output, or the two ends' one
  // side of a pseudo-terminal in tests); throws TerminalUnusable with a message for the user
  // when it cannot (no terminal type, an unknown one, no cursor addressing).
  explicit TtyTerminal(Clock& clock, int inFd = 0, int outFd = 1);
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  void Present(const VirtualScreen& screen) override;
  std::optional<std::string> ReadKey(int timeoutMs) override;
  std::vector<std::string> TakeTypedAhead() override;
  bool SupportsColor() const override;
  void TakeAnswers() override;
  int InputDescriptor() const override { return inFd_; }
  void Suspend() override;
  void Resume() override;
  void StopJob() override;

  ColorMode Colors() const { return colorMode_; }

 private:
  struct Capabilities;
  struct Style {
    uint8_t fg = 7, bg = 0;
    bool blink = false;
    bool operator==(const Style&) const = default;
  };

  // Modes the program runs in (alternate screen, keypad, paste) and how they are left.
  std::string EnterModes() const;
  std::string LeaveModes() const;
  // What gives the cursor style back, or "" when the style is not to be touched.
  std::string CursorStyleBack() const;
  void Ask(bool colors);
  void Take(const uint8_t* bytes, size_t count);
  void OnAnswer(const std::string& answer);
  void ChooseColors();
  void PrepareColors();
  void Draw();
  // The cell as the terminal is to show it: in reverse under an overwriting cursor.
  Cell Shown(int row, int column) const;
  void DrawNotice();
  bool ClearWindow(bool outsideOnly);
  void PlaceCursor();
  void MoveTo(int row, int column);
  void SetStyle(const Style& style);
  void PutCell(int row, int column, const Cell& cell);
  void Flush();
  // Sleeps until a byte, a signal or timeoutMs (negative: no limit); false when nothing came.
  bool Wait(int timeoutMs);
  void TakeSignals();
  void Resize();
  void SetRawMode();
  void Send(const std::string& bytes);
  void ArmRescue();

  Clock& clock_;
  const int inFd_;
  const int outFd_;
  termios original_{};
  termios raw_{};
  std::unique_ptr<Capabilities> caps_;
  std::optional<SignalWatch> signals_;
  KeyDecoder decoder_;
  bool utf8_ = false;
  ColorFacts facts_;
  Palette palette_;
  // The SGR parameters of each DOS foreground over each background, and of each background,
  // in the colour mode in force.
  std::array<std::array<std::string, 16>, 16> foregroundParameters_{};
  std::array<std::string, 16> backgroundParameters_{};
  std::string background_;    // the terminal's background colour as it answered, to give back
  std::string cursorColor0_;  // the cursor colour as it answered, to give back
  std::string cursorStyle0_;  // the cursor style (DECSCUSR) as it answered, to give back
  ColorMode colorMode_ = ColorMode::kNone;
  bool colorsChanged_ = false;  // SupportsColor changed since ReadKey last returned
  int windowRows_ = kScreenRows;
  int windowColumns_ = kScreenColumns;

  VirtualScreen latest_;  // the last screen presented, for redraws
  bool presented_ = false;
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> shown_{};  // on the terminal
  bool fullRedraw_ = true;
  bool noticeShown_ = false;
  std::string out_;  // bytes of the update being made, sent in one write
  int penRow_ = -1;  // where the terminal's cursor is (0-based), -1 not known
  int penColumn_ = -1;
  std::optional<Style> penStyle_;              // the rendition in force, nullopt not known
  std::string penForeground_, penBackground_;  // its colours' parameters
  int cursorShape_ = -1;                       // the cursor-style number last sent, -1 none
  int cursorVisibility_ = -1;
  int cursorColor_ = -1;  // the DOS colour the cursor was given, -1 the terminal's own
  bool suspended_ = false;
  // Last, so that a constructor that fails half-way undoes its changes before the members
  // they touch go away.
  UndoStack undo_;
};

}  // namespace sw7240
