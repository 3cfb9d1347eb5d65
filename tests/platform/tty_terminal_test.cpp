// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tty_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define SW7240_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SW7240_LEAK_CHECKS 1
#endif
#endif
#ifdef SW7240_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

#include "base/keys.h"
#include "support/optional.h"
#include "support/pty_output.h"

namespace sw7240 {
namespace {

// Moves on by one millisecond at every reading, so that waits end without the test depending
// on how fast the machine is.
class SteppingClock final : public Clock {
 public:
  double TimeOfDaySeconds() override { return static_cast<double>(now_) / 1000.0; }
  int64_t MonotonicMilliseconds() override { return now_++; }
  void SleepMilliseconds(int64_t ms) override { now_ += ms; }
  int64_t UnixSeconds() override { return 1700000000 + now_ / 1000; }

 private:
  int64_t now_ = 1000;
};

// The program's side of a pseudo-terminal of 80 x 25; the test plays the terminal.
class TtyTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_EQ(openpty(&terminal_, &program_, nullptr, nullptr, nullptr), 0);
    Resize(80, 25);
    fcntl(terminal_, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(tcgetattr(program_, &before_), 0);
  }
  void TearDown() override {
    close(program_);
    if (terminal_ >= 0) close(terminal_);
  }

  void Resize(int columns, int rows) {
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0,
                       0};
    ioctl(terminal_, TIOCSWINSZ, &size);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(terminal_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd arrived{program_, POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 5000), 1);
  }
  // What the program has sent so far.
  std::string Sent() { return test::WrittenSoFar(program_, terminal_); }

  int terminal_ = -1;
  int program_ = -1;
  termios before_{};
  SteppingClock clock_;
};

#ifdef SW7240_LEAK_CHECKS
struct LeakCheckPause {
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
};
#else
// Its own constructor keeps the unused-variable warning from taking the guard for dead code.
struct LeakCheckPause {
  LeakCheckPause() {}
};
#endif

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

TEST_F(TtyTerminalTest, RawWhileHeldAndGivenBackExactly) {
  {
    TtyTerminal tty(clock_, program_, program_);
    termios held{};
    ASSERT_EQ(tcgetattr(program_, &held), 0);
    EXPECT_EQ(held.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(held.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(tty.InputDescriptor(), program_);
    VirtualScreen screen;
    screen.Write("TABLE");
    tty.Present(screen);
    Sent();

    // Around a child program: the terminal as found, then taken again and redrawn.
    tty.Suspend();
    termios lent{};
    ASSERT_EQ(tcgetattr(program_, &lent), 0);
    EXPECT_TRUE(SameModes(lent, before_));
    Sent();
    tty.Resume();
    ASSERT_EQ(tcgetattr(program_, &held), 0);
    EXPECT_EQ(held.c_lflag & (ISIG | ICANON | ECHO), 0u);
    EXPECT_NE(Sent().find("TABLE"), std::string::npos);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(program_, &after), 0);
  EXPECT_TRUE(SameModes(after, before_));
}

// Keypad-transmit mode (so that st and others send the keys terminfo names) and bracketed paste
// are on while the program holds the terminal, off while a child program has it and after.
TEST_F(TtyTerminalTest, KeypadAndPasteModesWhileHeld) {
  const std::string keypadOn = "\x1B[?1h\x1B=", keypadOff = "\x1B[?1l\x1B>";
  const std::string pasteOn = "\x1B[?2004h", pasteOff = "\x1B[?2004l";
  auto has = [](const std::string& sent, const std::string& mode) {
    return sent.find(mode) != std::string::npos;
  };
  {
    TtyTerminal tty(clock_, program_, program_);
    const std::string taken = Sent();
    EXPECT_TRUE(has(taken, keypadOn) && has(taken, pasteOn)) << taken;
    tty.Suspend();
    const std::string lent = Sent();
    EXPECT_TRUE(has(lent, keypadOff) && has(lent, pasteOff)) << lent;
    tty.Resume();
    const std::string again = Sent();
    EXPECT_TRUE(has(again, keypadOn) && has(again, pasteOn)) << again;
  }
  const std::string given = Sent();
  EXPECT_TRUE(has(given, keypadOff) && has(given, pasteOff)) << given;
}

TEST_F(TtyTerminalTest, ColoursAsExactlyAsTheTerminalShowsThem) {
  struct Case {
    const char* term;
    const char* colorTerm;
    const char* preference;
    ColorMode mode;
  };
  const Case cases[] = {
      {"xterm-256color", "truecolor", "", ColorMode::kTrueColor},
      {"xterm-256color", "", "", ColorMode::kNearest256},
      {"xterm-256color", "truecolor", "terminal", ColorMode::kPalette},
      {"xterm", "", "", ColorMode::kEight},  // asked, and no answer came
      {"vt100", "", "", ColorMode::kNone},
  };
  for (const Case& c : cases) {
    setenv("TERM", c.term, 1);
    setenv("COLORTERM", c.colorTerm, 1);
    setenv("SW7240_COLORS", c.preference, 1);
    TtyTerminal tty(clock_, program_, program_);
    EXPECT_EQ(tty.Colors(), c.mode) << c.term << " " << c.colorTerm << " " << c.preference;
    Sent();
  }
  unsetenv("COLORTERM");
  unsetenv("SW7240_COLORS");
}

// A terminal whose terminfo claims 8 colours but that answers for colour 15 (Debian's xterm
// as TERM=xterm) is drawn in colour once the answer comes; one that answers for 255 too, in its
// fixed 256. The program never waits for the answer: a waiting ReadKey returns to say the
// colours changed, and the screen is drawn again in them.
TEST_F(TtyTerminalTest, ALateAnswerToTheColourQueryGivesColour) {
  setenv("TERM", "xterm", 1);
  for (const bool answers256 : {false, true}) {
    std::string answer = "\x1B]4;15;rgb:ffff/ffff/ffff\x1B\\";
    if (answers256) answer += "\x1B]4;255;rgb:eeee/eeee/eeee\x1B\\";
    answer += "\x1B[?64;1;2c";
    {
      TtyTerminal tty(clock_, program_, program_);
      EXPECT_NE(Sent().find("\x1B]4;15;?\x07"), std::string::npos);
      EXPECT_FALSE(tty.SupportsColor());
      VirtualScreen screen;
      screen.SetColor(15, 7);
      screen.Write("HOT");
      tty.Present(screen);
      Sent();
      Type(answer);
      EXPECT_EQ(tty.ReadKey(-1), std::nullopt);
      EXPECT_TRUE(tty.SupportsColor());
      EXPECT_EQ(tty.Colors(), answers256 ? ColorMode::kNearest256 : ColorMode::kPalette);
      const std::string again = Sent();
      EXPECT_NE(again.find("HOT"), std::string::npos) << "not drawn again in colour";
      EXPECT_EQ(tty.ReadKey(0), std::nullopt) << "an answer came out as keys";
    }
    Sent();
  }
}

// The emulator's default background (its border around the cells) is black while the program
// runs, from when the terminal answers with its own, which comes back afterwards.
TEST_F(TtyTerminalTest, BackgroundBlackWhileHeldAndGivenBack) {
  {
    TtyTerminal tty(clock_, program_, program_);
    EXPECT_EQ(Sent().find("\x1B]11;#000000"), std::string::npos);
    Type("\x1B]11;rgb:ffff/ffff/dddd\x07\x1B[?62c");
    EXPECT_EQ(tty.ReadKey(0), std::nullopt);
    EXPECT_NE(Sent().find("\x1B]11;#000000\x07"), std::string::npos);
  }
  EXPECT_NE(Sent().find("\x1B]11;rgb:ffff/ffff/dddd\x07"), std::string::npos);
}

// The cursor is given back as the user had it on every way out: its colour set back to the one
// the terminal answered (never touched without an answer), its style to the one it answered
// or its own reset (never touched where neither is known).
TEST_F(TtyTerminalTest, CursorGivenBackAsItWasOnEveryWayOut) {
  struct Case {
    const char* what;
    const char* term;
    const char* answers;
    bool colored;           // the inserting cursor takes the colour of its text
    const char* styleBack;  // what gives the style back; "" never styled
  };
  const Case cases[] = {
      {"st: colour answered, no style", "st-256color", "\x1B]12;rgb:cccc/cccc/cccc\x07\x1B[?6c",
       true, "\x1B[2 q"},
      {"xterm: both answered", "xterm-256color",
       "\x1B]12;rgb:0000/0000/0000\x07\x1BP1$r1 q\x1B\\\x1B[?64c", true, "\x1B[1 q"},
      {"xterm: no answer", "xterm-256color", "", false, "\x1B[2 q"},
      {"urxvt: no answer, no reset of its own", "rxvt-unicode-256color", "\x1B[?1;2c", false, ""},
      {"alacritty: reset to its own", "alacritty", "\x1B]12;rgb:0000/0000/0000\x07\x1B[?6c", true,
       "\x1B[0 q"},
  };
  // st's and alacritty's entries come with ncurses-term, which a bare system lacks.
  for (const Case& c : cases) {
    const std::string probe = std::string("infocmp ") + c.term + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
      SW7240_SKIP_MISSING(std::string("needs the terminfo entry ") + c.term + " (ncurses-term)");
  }
  enum class Way { kEnd, kSuspend, kRescue };
  for (const Case& c : cases) {
    for (const Way way : {Way::kEnd, Way::kSuspend, Way::kRescue}) {
      const std::string what =
          std::string(c.what) + ", way " + std::to_string(static_cast<int>(way));
      setenv("TERM", c.term, 1);
      std::string out;
      {
        TtyTerminal tty(clock_, program_, program_);
        const std::string asked = Sent();
        EXPECT_NE(asked.find("\x1B]12;?\x07"), std::string::npos) << what;
        if (*c.answers != 0) Type(c.answers);
        EXPECT_EQ(tty.ReadKey(0), std::nullopt) << what;
        // An entry inserting on a black-on-grey field.
        VirtualScreen screen;
        screen.SetColor(0, 7);
        screen.MoveCursor(5, 10);
        screen.Write("156.0250");
        screen.MoveCursor(5, 12);
        screen.SetCursor(true, 6, 15);
        tty.Present(screen);
        const std::string shown = Sent();
        EXPECT_EQ(shown.find("\x1B]12;#000000\x07") != std::string::npos, c.colored)
            << what << ": " << shown;
        EXPECT_EQ(shown.find("\x1B[3 q") != std::string::npos, *c.styleBack != 0) << what;
        if (way == Way::kSuspend) {
          tty.Suspend();
          out = Sent();
          tty.Resume();
          Sent();
        } else if (way == Way::kRescue) {
          RescueTerminal();
          out = Sent();
        }
      }
      if (way == Way::kEnd) out = Sent();
      Sent();
      const size_t colour = out.find("\x1B]12;");
      if (c.colored) {
        const std::string answered =
            std::string(c.answers).substr(0, std::string(c.answers).find('\x07') + 1);
        EXPECT_NE(out.find(answered + "\x1B]112\x07"), std::string::npos) << what << ": " << out;
      } else {
        EXPECT_EQ(colour, std::string::npos) << what << ": " << out;
      }
      const size_t visible = out.rfind("\x1B[?25h");
      if (*c.styleBack != 0) {
        const size_t style = out.find(c.styleBack);
        EXPECT_NE(style, std::string::npos) << what << ": " << out;
        EXPECT_GT(style, visible) << what << ": the style before the visibility, which sets blink";
      } else {
        EXPECT_EQ(out.find(" q"), std::string::npos) << what << ": " << out;
      }
    }
  }
}

// Overwriting, the cell under the cursor is drawn in reverse and the terminal's cursor hidden:
// emulators draw the character under their block cursor in a fixed colour of their own.
TEST_F(TtyTerminalTest, OverwritingCursorIsTheCellInReverse) {
  TtyTerminal tty(clock_, program_, program_);
  Sent();
  Type("\x1B]12;rgb:cccc/cccc/cccc\x07\x1B[?64c");
  EXPECT_EQ(tty.ReadKey(0), std::nullopt);
  VirtualScreen screen;
  screen.SetColor(0, 7);
  screen.MoveCursor(5, 10);
  screen.Write("AB");
  screen.MoveCursor(5, 11);
  screen.SetCursor(true, 1, 15);
  tty.Present(screen);
  const std::string shown = Sent();
  const std::string grey = ColorParameters(ColorMode::kNearest256, 7, false);
  const std::string black = ColorParameters(ColorMode::kNearest256, 0, true);
  EXPECT_TRUE(std::regex_search(shown, std::regex("\x1B\\[[0-9;]*" + grey + ";" + black + "mB")))
      << shown;
  EXPECT_NE(shown.find("\x1B[?25l"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\x1B]12;"), std::string::npos) << shown;

  // Moving on gives the cell its colours back.
  screen.MoveCursor(5, 10);
  tty.Present(screen);
  const std::string moved = Sent();
  EXPECT_NE(moved.find("B"), std::string::npos) << moved;
  EXPECT_NE(moved.find("A"), std::string::npos) << moved;
}

// SW7240_COLORS=contrast: the same screens in the palette of that name.
TEST_F(TtyTerminalTest, TheContrastPaletteIsSent) {
  setenv("COLORTERM", "truecolor", 1);
  for (const char* preference : {"", "contrast"}) {
    setenv("SW7240_COLORS", preference, 1);
    TtyTerminal tty(clock_, program_, program_);
    Sent();
    VirtualScreen screen;
    screen.SetColor(15, 7);
    screen.Write("F");
    screen.SetColor(15, 0);
    screen.Write("M");
    tty.Present(screen);
    const std::string sent = Sent();
    const bool contrast = *preference != 0;
    // The hot keys blue, light on black and dark on a white highlight; else white on grey.
    const char* hotKeys = contrast
                              ? "38;2;0;95;215;48;2;255;255;255mF\x1B[38;2;95;135;255;48;2;0;0;0mM"
                              : "38;2;255;255;255;48;2;170;170;170mF\x1B[48;2;0;0;0mM";
    EXPECT_NE(sent.find(hotKeys), std::string::npos) << sent;
  }
  unsetenv("COLORTERM");
  unsetenv("SW7240_COLORS");
}

TEST_F(TtyTerminalTest, PresentSendsOnlyWhatChanged) {
  TtyTerminal tty(clock_, program_, program_);
  VirtualScreen screen;
  screen.MoveCursor(3, 5);
  screen.Write("MEMORY \xC9\xCD\xBB");
  tty.Present(screen);
  const std::string first = Sent();
  EXPECT_NE(first.find("MEMORY \u2554\u2550\u2557"), std::string::npos);  // ╔═╗

  tty.Present(screen);
  EXPECT_EQ(Sent(), "");

  screen.PutCell(20, 40, Cell{'X', 15, 1, false});
  tty.Present(screen);
  const std::string change = Sent();
  EXPECT_NE(change.find('X'), std::string::npos);
  EXPECT_LT(change.size(), 64u) << change;

  // Blinking foregrounds blink.
  screen.PutCell(21, 1, Cell{'B', 14, 0, true});
  tty.Present(screen);
  const std::string blinking = Sent();
  // Some graphic rendition with parameter 5 (blink), however ncurses combines them.
  EXPECT_TRUE(std::regex_search(blinking, std::regex("\x1B\\[([0-9]*;)*5(;[0-9]*)*m"))) << blinking;
}

TEST_F(TtyTerminalTest, KeysComeWholeEvenWhenHalfArrived) {
  TtyTerminal tty(clock_, program_, program_);
  Type("ab\x1B[B");
  EXPECT_EQ(tty.ReadKey(0), "a");
  EXPECT_EQ(tty.ReadKey(0), "b");
  EXPECT_EQ(tty.ReadKey(0), std::string(KeyDown));
  EXPECT_EQ(tty.ReadKey(0), std::nullopt);

  Type("\x1B[1;5");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(tty.ReadKey(0), std::nullopt) << "a piece of a sequence came out";
  Type("A");
  EXPECT_EQ(tty.ReadKey(-1), std::string(KeyUp));

  Type("\x1B");
  EXPECT_EQ(tty.ReadKey(0), std::nullopt);
  EXPECT_EQ(tty.ReadKey(-1), std::string(KeyEsc));  // alone once 25 ms have passed
  EXPECT_EQ(tty.ReadKey(5), std::nullopt);
}

// Keys typed ahead are taken whole for the discard: a lone Esc the decoder still holds as well,
// so that it cannot act later.
TEST_F(TtyTerminalTest, TypedAheadIncludesALoneEscape) {
  TtyTerminal tty(clock_, program_, program_);
  Type("x\x1B[A\x1B");
  EXPECT_EQ(tty.TakeTypedAhead(),
            (std::vector<std::string>{"x", std::string(KeyUp), std::string(KeyEsc)}));
  EXPECT_EQ(tty.ReadKey(5), std::nullopt);
  EXPECT_TRUE(tty.TakeTypedAhead().empty());

  Type("\x1B[200~BOAT.QLX\x1B[201~");
  EXPECT_EQ(tty.ReadKey(-1), std::string(KeyPastePrefix) + "BOAT.QLX");
}

// tmux and screen pass a held Esc on with the key typed after it: that key is not thrown away
// with the keys typed ahead once the Esc has been read; typed ahead with its Esc, it goes too.
TEST_F(TtyTerminalTest, TheKeyThatCameWithAnEscapeIsNotTypedAhead) {
  TtyTerminal tty(clock_, program_, program_);
  Type(
      "\x1B"
      "f");
  EXPECT_EQ(tty.ReadKey(-1), std::string(KeyEsc));
  EXPECT_TRUE(tty.TakeTypedAhead().empty());
  EXPECT_EQ(tty.ReadKey(0), "f");

  Type(
      "\x1B"
      "f");
  EXPECT_EQ(tty.TakeTypedAhead(), (std::vector<std::string>{std::string(KeyEsc), "f"}));
  EXPECT_EQ(tty.ReadKey(5), std::nullopt);
}

TEST_F(TtyTerminalTest, HangUpEndsTheProgram) {
  TtyTerminal tty(clock_, program_, program_);
  close(terminal_);
  terminal_ = -1;
  try {
    tty.ReadKey(-1);
    ADD_FAILURE() << "ReadKey returned after the terminal went away";
  } catch (const EndProgram& end) {
    EXPECT_EQ(end.status, 128 + SIGHUP);
  }
}

TEST_F(TtyTerminalTest, TerminationSignalEndsTheProgram) {
  TtyTerminal tty(clock_, program_, program_);
  raise(SIGTERM);
  try {
    tty.ReadKey(-1);
    ADD_FAILURE() << "ReadKey returned after SIGTERM";
  } catch (const EndProgram& end) {
    EXPECT_EQ(end.status, 128 + SIGTERM);
  }
}

TEST_F(TtyTerminalTest, SmallWindowShowsANoticeThenTheScreenAgain) {
  TtyTerminal tty(clock_, program_, program_);
  VirtualScreen screen;
  screen.Write("CHANNEL TABLE");
  tty.Present(screen);
  Sent();

  Resize(60, 20);
  raise(SIGWINCH);
  EXPECT_EQ(tty.ReadKey(0), std::nullopt);
  const std::string notice = Sent();
  EXPECT_NE(notice.find("at least 80 x 25"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("CHANNEL"), std::string::npos);

  Resize(80, 25);
  raise(SIGWINCH);
  EXPECT_EQ(tty.ReadKey(0), std::nullopt);
  EXPECT_NE(Sent().find("CHANNEL TABLE"), std::string::npos);
}

TEST_F(TtyTerminalTest, ColorNeedsSixteenColoursAndUtf8) {
  struct Case {
    const char* term;
    const char* locale;
    bool color;
  };
  for (const Case& c : {Case{"xterm-256color", "C.UTF-8", true}, Case{"xterm", "C.UTF-8", false},
                        Case{"xterm-256color", "C", false}}) {
    setenv("TERM", c.term, 1);
    setenv("LC_ALL", c.locale, 1);
    TtyTerminal tty(clock_, program_, program_);
    EXPECT_EQ(tty.SupportsColor(), c.color) << c.term << " " << c.locale;
    Sent();
  }
}

TEST_F(TtyTerminalTest, UnknownTerminalTypeIsRefusedWithItsName) {
  setenv("TERM", "no-such-terminal", 1);
  try {
    // ncurses keeps the half-made screen of a failed start; that is not ours to free.
    LeakCheckPause pause;
    TtyTerminal tty(clock_, program_, program_);
    ADD_FAILURE() << "an unknown terminal type was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-terminal"), std::string::npos) << e.what();
  }
  termios after{};
  ASSERT_EQ(tcgetattr(program_, &after), 0);
  EXPECT_TRUE(SameModes(after, before_));
}

}  // namespace
}  // namespace sw7240
