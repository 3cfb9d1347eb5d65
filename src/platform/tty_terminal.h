// The real terminal: the virtual screen shown with ncursesw, keys read from the terminal
// and decoded by KeyDecoder.
//
// How it works: the constructor takes the terminal (raw mode, so Ctrl+C, Ctrl+S, Ctrl+Q and
// the rest arrive as keys; the alternate screen; the signal handlers) and registers how each
// change is undone; the destructor undoes them in reverse, and the crash handlers can give
// the terminal back too (signals.h). Present() passes the cells that changed since the last
// call to ncurses, which sends only what differs from what the terminal shows, translated
// from code page 437 to Unicode, flushed once. Keys are read from the terminal descriptor
// itself, not through ncurses, so that the decoder is the one path keys take. Every wait
// sleeps in poll(2) on the terminal and the signal pipe: a resize redraws the whole screen
// (or a notice when the window is smaller than 80 x 25); SIGTERM, SIGHUP, SIGINT and a
// terminal that hangs up or reaches end of input end the program with EndProgram, status
// 128 + the signal number (SIGHUP's for a hang-up).
#pragma once

#include <termios.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/key_decoder.h"
#include "base/undo_stack.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace sw7240 {

class TtyTerminal final : public Terminal {
 public:
  // Takes the terminal on inFd and outFd (standard input and output, or the two ends' one
  // side of a pseudo-terminal in tests); throws std::runtime_error with a message for the
  // user when it cannot (unknown terminal type, no cursor addressing).
  explicit TtyTerminal(Clock& clock, int inFd = 0, int outFd = 1);
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  void Present(const VirtualScreen& screen) override;
  std::optional<std::string> ReadKey(int timeoutMs) override;
  std::vector<std::string> TakeTypedAhead() override;
  bool SupportsColor() const override;
  int InputDescriptor() const override { return inFd_; }
  void Suspend() override;
  void Resume() override;

 private:
  struct Curses;

  void Draw();
  void DrawNotice();
  void PlaceCursor();
  // Sleeps until a byte, a signal or timeoutMs (negative: no limit); false when nothing came.
  bool Wait(int timeoutMs);
  void TakeSignals();
  void Resize();
  void SetRawMode();
  void Send(const std::string& bytes);
  void ResetCursorStyle();
  void ArmRescue();

  Clock& clock_;
  const int inFd_;
  const int outFd_;
  termios original_{};
  termios raw_{};
  std::unique_ptr<Curses> curses_;
  std::optional<SignalWatch> signals_;
  KeyDecoder decoder_;

  VirtualScreen latest_;  // the last screen presented, for redraws
  bool presented_ = false;
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> shown_{};  // handed to ncurses
  bool fullRedraw_ = true;
  bool noticeShown_ = false;
  int cursorShape_ = -1;  // the cursor-style number last sent, -1 none
  int cursorVisibility_ = -1;
  bool suspended_ = false;
  // Last, so that a constructor that fails half-way undoes its changes before the members
  // they touch go away.
  UndoStack undo_;
};

}  // namespace sw7240
