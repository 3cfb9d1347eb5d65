// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on the real terminal view over a pseudo-terminal, with the test as the
// terminal emulator: whenever the program waits for a key, every cell the emulator shows
// (character, colours, blink) must be the virtual screen's. The view sends only the cells that
// changed, so a cell whose colour changed and was never sent again (a highlight that moved)
// shows here as a cell that differs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/startup.h"
#include "base/cp437.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/tty_terminal.h"
#include "support/fakes.h"
#include "support/pty_output.h"
#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace sw7240 {
namespace {

// Hands keys to the program one at a time, each only once the program waits for it, and
// before each compares what the emulator shows with what the program presented.
class CheckedTerminal final : public Terminal {
 public:
  CheckedTerminal(TtyTerminal& tty, int emulatorSide, std::deque<std::string> keys)
      : tty_(tty), emulatorSide_(emulatorSide), keys_(std::move(keys)) {}

  void Present(const VirtualScreen& screen) override {
    tty_.Present(screen);
    presented_ = screen;
  }
  std::optional<std::string> ReadKey(int timeoutMs) override {
    if (timeoutMs < 0) {
      Compare();
      if (keys_.empty()) throw test::ScriptEnded{};
      last_ = keys_.front();
      keys_.pop_front();
      Type(last_);
    }
    return tty_.ReadKey(timeoutMs);
  }
  std::vector<std::string> TakeTypedAhead() override { return tty_.TakeTypedAhead(); }
  bool SupportsColor() const override { return tty_.SupportsColor(); }
  int InputDescriptor() const override { return tty_.InputDescriptor(); }

  std::vector<std::string> faults;
  int compared = 0;

 private:
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(emulatorSide_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Sent() { return test::WrittenSoFar(tty_.InputDescriptor(), emulatorSide_); }
  void Compare() {
    emulator_.Feed(Sent());
    ++compared;
    const std::string when = compared == 1 ? "at the start"
                                           : "after key " + std::to_string(compared - 1) + " (" +
                                                 ControlsEscaped(last_) + ")";
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& want = presented_.CellAt(row, column);
        const test::VtCell expected{kCp437ToUnicode[want.ch], want.fg & 15, want.bg & 15,
                                    want.blink};
        const test::VtCell& shown = emulator_.At(row - 1, column - 1);
        if (shown == expected) continue;
        std::string fault = when + ": row " + std::to_string(row) + " column " +
                            std::to_string(column) + " shows " + Describe(shown) +
                            ", the screen has " + Describe(expected);
        // What the view sent that this emulator cannot show may be why.
        const char* separator = "; sequences the emulator does not know: ";
        for (const std::string& unknown : emulator_.Unknown()) {
          fault += separator + unknown;
          separator = ", ";
        }
        faults.push_back(fault);
        return;  // the first differing cell of a turn says enough
      }
    }
    const bool visible = presented_.CursorVisible();
    const std::string shownCursor = CursorText(emulator_.CursorVisible(), emulator_.CursorRow() + 1,
                                               emulator_.CursorColumn() + 1);
    const std::string wantedCursor =
        CursorText(visible, presented_.CursorRow(), presented_.CursorColumn());
    if (shownCursor != wantedCursor) {
      faults.push_back(when + ": the cursor is " + shownCursor + ", on the screen " + wantedCursor);
    }
  }
  static std::string Describe(const test::VtCell& cell) {
    char text[64];
    std::snprintf(text, sizeof text, "U+%04X in %d on %d%s", static_cast<unsigned>(cell.ch),
                  cell.fg, cell.bg, cell.blink ? ", blinking" : "");
    return text;
  }
  static std::string CursorText(bool visible, int row, int column) {
    if (!visible) return "hidden";
    return "at row " + std::to_string(row) + " column " + std::to_string(column);
  }

  TtyTerminal& tty_;
  int emulatorSide_;
  std::deque<std::string> keys_;
  std::string last_ = "(start)";
  VirtualScreen presented_;
  test::VtScreen emulator_{kScreenRows, kScreenColumns};
};

// Keys as a terminal in keypad-transmit mode sends them.
constexpr char kUp[] = "\x1BOA";
constexpr char kDown[] = "\x1BOB";
constexpr char kRight[] = "\x1BOC";
constexpr char kLeft[] = "\x1BOD";
constexpr char kEsc[] = "\x1B";

// Sets an environment variable for a test's time.
class Setting {
 public:
  Setting(const char* name, const char* value) : name_(name) {
    const char* before = getenv(name);
    if (before != nullptr) before_ = before;
    setenv(name, value, 1);
  }
  ~Setting() {
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> before_;
};

TEST(RedrawTest, WhatTheTerminalShowsIsTheScreenAtEveryKey) {
  // 24-bit colours: the emulator reads each colour back as the VGA colour it is.
  const Setting term("TERM", "xterm-256color");
  const Setting colors("COLORTERM", "truecolor");
  const Setting locale("LC_ALL", "C.UTF-8");
  int emulatorSide = -1;
  int programSide = -1;
  ASSERT_EQ(openpty(&emulatorSide, &programSide, nullptr, nullptr, nullptr), 0);
  const winsize size{25, 80, 0, 0};
  ASSERT_EQ(ioctl(emulatorSide, TIOCSWINSZ, &size), 0);

  const std::deque<std::string> keys = {
      // The Memory channel table: the highlight moves over cells whose text stays.
      kDown, kDown, kRight, kRight, kRight, kUp, kLeft,
      // A flag changed, and changed back; a channel typed in, with the cursor in the entry.
      " ", " ", kLeft, kLeft, "7", "0", "\r",
      // The menu bar and its pull-downs: highlights move, menus open over the table.
      kEsc, kRight, kRight, kRight, kLeft, kLeft, "M", kDown, kDown, kDown, kUp,
      // The INT table, scrolled down and back.
      "\r", kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown,
      kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kRight, kUp, kUp, kUp, kUp, kUp, kUp,
      kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp,
      // COMMON, with a choice stepped through.
      kEsc, "M", "C", kDown, kDown, " ", " ", kEsc, kEsc};
  {
    SystemClock clock;
    TtyTerminal tty(clock, programSide, programSide);
    CheckedTerminal checked(tty, emulatorSide, keys);
    test::TempDir temp;
    DosFiles files("A=" + temp.path(), temp.path());
    Platform platform;
    platform.terminal = &checked;
    platform.clock = &clock;
    platform.files = &files;
    ProgramState state(platform);
    try {
      StartUp(state, "");
      for (;;) DispatchStep(state);
    } catch (const test::ScriptEnded&) {
    }
    EXPECT_EQ(checked.compared, static_cast<int>(keys.size()) + 1);
    for (const std::string& fault : checked.faults) ADD_FAILURE() << fault;
  }
  close(programSide);
  close(emulatorSide);
}

}  // namespace
}  // namespace sw7240
