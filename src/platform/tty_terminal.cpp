// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tty_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/cp437.h"

namespace sw7240 {

namespace {

constexpr int kHangUpStatus = 128 + SIGHUP;

// DECSCUSR style of the inserting cursor: a blinking underline, as the PC's.
constexpr int kUnderlineCursor = 3;

// How long the answer to the cursor-style question may take, at most: until then ESC P may
// start it, after that ESC P is Esc then P. The device attributes, asked last, end it sooner.
constexpr int64_t kAnswerWindowMs = 1000;

// Unchanged cells between two changed ones that are sent again rather than moved past.
constexpr int kRewriteAtMost = 4;

constexpr std::string_view kPasteOn = "\x1B[?2004h";
constexpr std::string_view kPasteOff = "\x1B[?2004l";
// After the colour it answered: alacritty answers black for a cursor in the cells' colours,
// which only the reset gives back; st and urxvt ignore the reset.
constexpr std::string_view kCursorColorReset = "\x1B]112\x07";

// A terminfo string, or "" when the terminal has none; without the padding marks ("$<5>")
// that only tputs understands.
std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  const std::string_view s = value;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t end = s.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool Flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Emulators that take the cursor-style request (DECSCUSR) and the cursor colour (OSC 12)
// although their terminfo may not say so. The Linux console and real VT100s are not among
// them: they would print what they do not understand.
bool KnownToStyleTheCursor(std::string_view term) {
  for (std::string_view prefix : {"xterm", "rxvt-unicode", "st-", "alacritty", "tmux", "foot"}) {
    if (term.starts_with(prefix)) return true;
  }
  return term == "st" || !Environment("VTE_VERSION").empty() ||
         !Environment("KITTY_WINDOW_ID").empty();
}

// Emulators whose cursor style 0 is the one their user set up (the others: a blinking block).
bool StyleZeroIsTheUsersOwn(std::string_view term) {
  return term.starts_with("alacritty") || term.starts_with("foot") || term.starts_with("tmux") ||
         !Environment("TMUX").empty() || !Environment("VTE_VERSION").empty() ||
         !Environment("KITTY_WINDOW_ID").empty() || term == "xterm-kitty";
}

// A colour as a terminal answers it ("rgb:ffff/ffff/dddd", "#1d1f21"): printable and short, so
// that sending it back cannot do anything else.
std::optional<std::string> PlainColour(std::string_view answer, std::string_view prefix) {
  if (!answer.starts_with(prefix)) return std::nullopt;
  const std::string_view colour = answer.substr(prefix.size());
  const bool plain = !colour.empty() && colour.size() <= 64 &&
                     std::all_of(colour.begin(), colour.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                              (c >= 'A' && c <= 'Z') || c == '/' || c == ':' || c == '#' ||
                              c == '.' || c == ',';
                     });
  if (!plain) return std::nullopt;
  return std::string(colour);
}

}  // namespace

struct TtyTerminal::Capabilities {
  std::string cup, clear, civis, cnorm, smcup, rmcup, smkx, rmkx, rmam, smam;
  std::string setCursorStyle;    // with the style as parameter
  std::string resetCursorStyle;  // back to the terminal's own: style 0, or terminfo's Se
  bool styledCursor = false;     // takes the cursor colour and style requests
  bool autoMargins = false;      // writing the last column may scroll...
  bool lateWrap = false;         // ...unless the wrap waits for the next character
  bool backgroundErase = false;  // clearing fills with the current background
};

TtyTerminal::TtyTerminal(Clock& clock, int inFd, int outFd)
    : clock_(clock), inFd_(inFd), outFd_(outFd), caps_(std::make_unique<Capabilities>()) {
  if (tcgetattr(inFd_, &original_) != 0) {
    throw std::runtime_error(std::string("cannot read the terminal modes: ") +
                             std::strerror(errno));
  }
  undo_.Push([this] { tcsetattr(inFd_, TCSADRAIN, &original_); });
  undo_.Push([] { DisarmTerminalRescue(); });

  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Our handlers go in first, so that nothing else installs its own.
  signals_.emplace();
  undo_.Push([this] { signals_.reset(); });

  const std::string type(Environment("TERM"));
  constexpr const char* kWhatToSet =
      "run sw7240 in a terminal emulator, or set TERM to its type, for example "
      "TERM=xterm-256color";
  if (type.empty()) throw TerminalUnusable(std::string("TERM is not set: ") + kWhatToSet);
  int found = 0;
  if (setupterm(nullptr, outFd_, &found) != 0) {
    throw TerminalUnusable("the terminal type \"" + type +
                           "\" is not known here (no terminfo entry): " + kWhatToSet);
  }
  TERMINAL* description = cur_term;
  undo_.Push([description] { del_curterm(description); });
  Capabilities& caps = *caps_;
  caps.cup = Capability("cup");
  if (caps.cup.empty()) {
    throw TerminalUnusable(
        "the terminal type \"" + type +
        "\" cannot place the cursor, and a full screen needs that: " + kWhatToSet);
  }
  caps.clear = Capability("clear");
  caps.civis = Capability("civis");
  caps.cnorm = Capability("cnorm");
  caps.smcup = Capability("smcup");
  caps.rmcup = Capability("rmcup");
  caps.smkx = Capability("smkx");
  caps.rmkx = Capability("rmkx");
  caps.rmam = Capability("rmam");
  caps.smam = Capability("smam");
  caps.autoMargins = Flag("am");
  caps.lateWrap = Flag("xenl");
  caps.backgroundErase = Flag("bce");
  caps.styledCursor = KnownToStyleTheCursor(type);
  caps.setCursorStyle = Capability("Ss");
  caps.resetCursorStyle = Capability("Se");
  if (caps.styledCursor && caps.setCursorStyle.empty()) caps.setCursorStyle = "\x1B[%p1%d q";
  if (caps.styledCursor && StyleZeroIsTheUsersOwn(type)) caps.resetCursorStyle = "\x1B[0 q";

  SetRawMode();

  facts_.terminfoColors = tigetnum(const_cast<char*>("colors"));
  facts_.terminfoDirect = Flag("RGB") || Flag("Tc");
  facts_.colorTerm = Environment("COLORTERM");
  facts_.preference = Environment("SW7240_COLORS");
  palette_ = NamedPalette(facts_.preference);
  colorMode_ = ChooseColorMode(facts_);
  PrepareColors();
  // Colours are asked for only where they can be used at all; the Linux console would print
  // the question.
  Ask(utf8_ && WorthAskingForColors(facts_) && !type.starts_with("linux"));

  Send(EnterModes());
  undo_.Push([this] {
    if (!suspended_) Send(LeaveModes());
  });
  Resize();
  ArmRescue();
}

TtyTerminal::~TtyTerminal() { undo_.UndoAll(); }

std::string TtyTerminal::EnterModes() const {
  std::string modes = caps_->smcup + caps_->smkx + std::string(kPasteOn);
  if (!background_.empty()) modes += "\x1B]11;#000000\x07";
  if (caps_->autoMargins && !caps_->lateWrap) modes += caps_->rmam;
  return modes;
}

std::string TtyTerminal::CursorStyleBack() const {
  if (!cursorStyle0_.empty()) return "\x1B[" + cursorStyle0_ + " q";
  return caps_->resetCursorStyle;
}

std::string TtyTerminal::LeaveModes() const {
  // CAN first: it cuts short an escape sequence the program may have been half-way through.
  std::string modes = "\x18";
  modes += "\x1B[m";
  if (cursorColor_ >= 0) {
    modes += "\x1B]12;" + cursorColor0_ + "\x07";
    modes += kCursorColorReset;
  }
  // The style after the visibility: xterm's cnorm also stops the cursor blinking.
  modes += caps_->cnorm;
  if (cursorShape_ >= 0) modes += CursorStyleBack();
  if (caps_->autoMargins && !caps_->lateWrap) modes += caps_->smam;
  modes += std::string(kPasteOff) + caps_->rmkx + caps_->rmcup;
  if (!background_.empty()) modes += "\x1B]11;" + background_ + "\x07";
  return modes;
}

void TtyTerminal::Ask(bool colors) {
  std::string questions;
  if (colors) questions += "\x1B]4;15;?\x07\x1B]4;255;?\x07";
  if (caps_->styledCursor) {
    // The background, to make it black meanwhile (the borders some emulators draw around the
    // cells included) and give it back; the cursor's colour and style, to give them back.
    questions += "\x1B]11;?\x07\x1B]12;?\x07\x1BP$q q\x1B\\";
    decoder_.ExpectAnswers(clock_.MonotonicMilliseconds() + kAnswerWindowMs);
  }
  // The device attributes, which every terminal answers, after the rest.
  if (!questions.empty()) Send(questions + "\x1B[c");
}

void TtyTerminal::TakeAnswers() {
  for (;;) {
    pollfd ready{inFd_, POLLIN, 0};
    if (poll(&ready, 1, 0) != 1 || !(ready.revents & POLLIN)) return;
    uint8_t bytes[256];
    const ssize_t count = read(inFd_, bytes, sizeof bytes);
    if (count <= 0) return;  // the next wait sees what it was
    Take(bytes, static_cast<size_t>(count));
  }
}

void TtyTerminal::Take(const uint8_t* bytes, size_t count) {
  const int64_t now = clock_.MonotonicMilliseconds();
  for (size_t i = 0; i < count; ++i) decoder_.Add(bytes[i], now);
  while (std::optional<std::string> answer = decoder_.NextAnswer()) OnAnswer(*answer);
}

void TtyTerminal::OnAnswer(const std::string& answer) {
  if (answer.starts_with("]4;15;")) {
    facts_.answers16 = true;
    ChooseColors();
  } else if (answer.starts_with("]4;255;")) {
    facts_.answers256 = true;
    ChooseColors();
  } else if (const std::optional<std::string> background = PlainColour(answer, "]11;")) {
    if (!background_.empty()) return;  // what it was before our black
    background_ = *background;
    if (!suspended_) Send("\x1B]11;#000000\x07");
    ArmRescue();
  } else if (const std::optional<std::string> cursor = PlainColour(answer, "]12;")) {
    if (cursorColor0_.empty()) cursorColor0_ = *cursor;
  } else if (answer.size() == 7 && answer.starts_with("P1$r") && answer.ends_with(" q") &&
             answer[4] >= '0' && answer[4] <= '6') {
    if (cursorStyle0_.empty()) cursorStyle0_ = answer.substr(4, 1);
    if (cursorShape_ >= 0) ArmRescue();
  }
}

void TtyTerminal::PrepareColors() {
  for (size_t bg = 0; bg < 16; ++bg) {
    for (size_t fg = 0; fg < 16; ++fg) {
      foregroundParameters_[fg][bg] = ColorParameters(
          colorMode_, palette_.Foreground(static_cast<int>(fg), static_cast<int>(bg)), false);
    }
    backgroundParameters_[bg] =
        ColorParameters(colorMode_, palette_.Background(static_cast<int>(bg)), true);
  }
}

void TtyTerminal::ChooseColors() {
  const ColorMode mode = ChooseColorMode(facts_);
  if (mode == colorMode_) return;
  const bool before = SupportsColor();
  colorMode_ = mode;
  PrepareColors();
  if (SupportsColor() != before) colorsChanged_ = true;
  fullRedraw_ = true;
  penStyle_.reset();
  if (presented_) Draw();
}

void TtyTerminal::SetRawMode() {
  raw_ = original_;
  raw_.c_iflag &= static_cast<tcflag_t>(
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
  raw_.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  tcsetattr(inFd_, TCSANOW, &raw_);
}

void TtyTerminal::ArmRescue() { ArmTerminalRescue(outFd_, inFd_, original_, LeaveModes()); }

void TtyTerminal::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(outFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return;  // a terminal that takes nothing more is given nothing more
    }
  }
}

void TtyTerminal::Flush() {
  Send(out_);
  out_.clear();
}

bool TtyTerminal::SupportsColor() const {
  return utf8_ && (colorMode_ == ColorMode::kPalette || colorMode_ == ColorMode::kNearest256 ||
                   colorMode_ == ColorMode::kTrueColor);
}

void TtyTerminal::Present(const VirtualScreen& screen) {
  latest_ = screen;
  presented_ = true;
  Draw();
}

void TtyTerminal::MoveTo(int row, int column) {
  if (row == penRow_ && column == penColumn_) return;
  out_ += tiparm(caps_->cup.c_str(), row, column);
  penRow_ = row;
  penColumn_ = column;
}

void TtyTerminal::SetStyle(const Style& style) {
  if (penStyle_ == style) return;
  // Bold stands for the bright foregrounds and reverse video for a background where there are
  // no colours for them.
  const bool plain = colorMode_ == ColorMode::kNone || colorMode_ == ColorMode::kEight;
  auto bold = [&](const Style& s) { return plain && s.fg >= 8; };
  auto reverse = [&](const Style& s) { return colorMode_ == ColorMode::kNone && s.bg != 0; };
  std::string parameters;
  auto add = [&parameters](const std::string& p) {
    if (p.empty()) return;
    if (!parameters.empty()) parameters += ";";
    parameters += p;
  };
  // Only the colours that changed, unless an attribute has to go, which takes a reset.
  const bool reset = !penStyle_ || (penStyle_->blink && !style.blink) ||
                     (bold(*penStyle_) && !bold(style)) || (reverse(*penStyle_) && !reverse(style));
  if (reset) add("0");
  if (bold(style) && (reset || !bold(*penStyle_))) add("1");
  if (reverse(style) && (reset || !reverse(*penStyle_))) add("7");
  if (style.blink && (reset || !penStyle_->blink)) add("5");
  const std::string& foreground = foregroundParameters_[style.fg & 15][style.bg & 15];
  const std::string& background = backgroundParameters_[style.bg & 15];
  if (reset || penForeground_ != foreground) add(foreground);
  if (reset || penBackground_ != background) add(background);
  penForeground_ = foreground;
  penBackground_ = background;
  penStyle_ = style;
  if (!parameters.empty()) out_ += "\x1B[" + parameters + "m";
}

void TtyTerminal::PutCell(int row, int column, const Cell& cell) {
  // On a terminal that scrolls when its last column is written, the bottom right cell is
  // left alone unless automatic margins could be switched off.
  if (row == windowRows_ - 1 && column == windowColumns_ - 1 && caps_->autoMargins &&
      !caps_->lateWrap && caps_->rmam.empty()) {
    return;
  }
  MoveTo(row, column);
  SetStyle({static_cast<uint8_t>(cell.fg & 15), static_cast<uint8_t>(cell.bg & 15), cell.blink});
  if (utf8_) {
    AppendUtf8(out_, kCp437ToUnicode[cell.ch]);
  } else {
    out_.push_back(Cp437ToAscii(cell.ch));
  }
  if (++penColumn_ >= windowColumns_) penRow_ = penColumn_ = -1;  // the wrap is the terminal's
}

// Black everywhere, the window beyond 80 x 25 included, whatever the terminal's own colours:
// cleared in black where the terminal clears in the colour in force, else painted (the screen's
// own cells too unless outsideOnly). True when the whole window is now black blanks.
bool TtyTerminal::ClearWindow(bool outsideOnly) {
  SetStyle({7, 0, false});
  if (!caps_->clear.empty()) {
    out_ += caps_->clear;
    penRow_ = penColumn_ = 0;
    if (caps_->backgroundErase) return true;
  }
  const Cell blank{};
  for (int row = 0; row < windowRows_; ++row) {
    const int from = outsideOnly && row < kScreenRows ? kScreenColumns : 0;
    for (int column = from; column < windowColumns_; ++column) PutCell(row, column, blank);
  }
  return false;
}

void TtyTerminal::Draw() {
  if (suspended_) return;
  if (windowRows_ < kScreenRows || windowColumns_ < kScreenColumns) {
    DrawNotice();
    return;
  }
  noticeShown_ = false;
  // After a clear in black only what is not a black blank is drawn; else every cell.
  const bool cleared = fullRedraw_ && ClearWindow(true);
  const Cell blank{};
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell cell = Shown(r, c);
      if (!fullRedraw_ && cell == shown_[r][c]) continue;
      if (cleared && cell == blank) {
        shown_[r][c] = cell;
        continue;
      }
      // A short run of unchanged cells is written again: fewer bytes than moving past it.
      if (penRow_ == r && penColumn_ < c && c - penColumn_ <= kRewriteAtMost) {
        for (int k = penColumn_; k < c; ++k) PutCell(r, k, shown_[r][k]);
      }
      shown_[r][c] = cell;
      PutCell(r, c, cell);
    }
  }
  fullRedraw_ = false;
  PlaceCursor();
  Flush();
}

// Where an entry overwrites, its cursor is the cell under it in reverse: the emulators that
// draw a block cursor over the text show the character under it in a fixed colour of their own,
// unreadable on a cursor of the text's colour.
Cell TtyTerminal::Shown(int row, int column) const {
  Cell cell = latest_.CellAt(row + 1, column + 1);
  if (latest_.CursorVisible() && latest_.CursorFirstScanLine() <= 2 &&
      latest_.CursorRow() == row + 1 && latest_.CursorColumn() == column + 1) {
    std::swap(cell.fg, cell.bg);
    cell.fg &= 15;
    cell.bg &= 15;
  }
  return cell;
}

void TtyTerminal::PlaceCursor() {
  const Capabilities& caps = *caps_;
  const bool visible = latest_.CursorVisible() && latest_.CursorFirstScanLine() > 2;
  int visibility = 0;
  if (visible) {
    const int row = latest_.CursorRow() - 1;
    const int column = latest_.CursorColumn() - 1;
    if (cursorVisibility_ != 1) out_ += caps.cnorm;
    visibility = 1;
    // The cursor takes the colour of the text under it, as the PC's does; only where the
    // terminal said which colour to give back.
    const bool onScreen = row < kScreenRows && column < kScreenColumns;
    const int color = onScreen ? shown_[row][column].fg & 15 : 7;
    const int under = onScreen ? shown_[row][column].bg & 15 : 0;
    if (caps.styledCursor && SupportsColor() && !cursorColor0_.empty() && color != cursorColor_) {
      const Rgb rgb = palette_.Foreground(color, under);
      char request[32];
      std::snprintf(request, sizeof request, "\x1B]12;#%02x%02x%02x\x07", rgb.r, rgb.g, rgb.b);
      out_ += request;
      const bool first = cursorColor_ < 0;
      cursorColor_ = color;
      if (first) ArmRescue();  // a crash now also has to give the cursor its colour back
    }
    // An underline, where the style can be given back; after cnorm, which may set the blink.
    if (!caps.setCursorStyle.empty() && !CursorStyleBack().empty() &&
        cursorShape_ != kUnderlineCursor) {
      const bool first = cursorShape_ < 0;
      out_ += tiparm(caps.setCursorStyle.c_str(), kUnderlineCursor);
      cursorShape_ = kUnderlineCursor;
      if (first) ArmRescue();
    }
    MoveTo(row, column);
  } else {
    if (!caps.civis.empty()) {
      if (cursorVisibility_ != 0) out_ += caps.civis;
    } else {
      // A cursor that cannot be hidden waits outside the screen, or on the status line's
      // right end, which stays blank.
      if (windowColumns_ > kScreenColumns) {
        MoveTo(0, windowColumns_ - 1);
      } else if (windowRows_ > kScreenRows) {
        MoveTo(windowRows_ - 1, 0);
      } else {
        MoveTo(kScreenRows - 1, kScreenColumns - 2);
      }
    }
  }
  cursorVisibility_ = visibility;
}

void TtyTerminal::DrawNotice() {
  if (noticeShown_) return;  // until the size changes
  noticeShown_ = true;
  fullRedraw_ = true;
  ClearWindow(false);
  const std::string notice[2] = {
      "Please make the window at least 80 x 25.",
      "It is " + std::to_string(windowColumns_) + " x " + std::to_string(windowRows_) + " now.",
  };
  SetStyle({7, 0, false});
  for (int i = 0; i < 2; ++i) {
    const int row = windowRows_ / 2 - 1 + i;
    if (row < 0 || row >= windowRows_) continue;
    const int length = std::min(static_cast<int>(notice[i].size()), windowColumns_);
    MoveTo(row, std::max(0, (windowColumns_ - length) / 2));
    for (int k = 0; k < length; ++k) {
      PutCell(penRow_, penColumn_, Cell{static_cast<uint8_t>(notice[i][static_cast<size_t>(k)])});
    }
  }
  if (!caps_->civis.empty() && cursorVisibility_ != 0) out_ += caps_->civis;
  cursorVisibility_ = 0;
  Flush();
}

void TtyTerminal::Resize() {
  if (suspended_) return;  // Resume looks at the size again
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    windowRows_ = size.ws_row;
    windowColumns_ = size.ws_col;
  }
  fullRedraw_ = true;
  noticeShown_ = false;
  penRow_ = penColumn_ = -1;
  penStyle_.reset();
  if (presented_) Draw();
}

std::optional<std::string> TtyTerminal::ReadKey(int timeoutMs) {
  const int64_t start = clock_.MonotonicMilliseconds();
  bool idle = false;  // the last look found nothing new
  for (;;) {
    const int64_t now = clock_.MonotonicMilliseconds();
    decoder_.Timeout(now);
    if (std::optional<std::string> key = decoder_.Next()) return key;
    const bool expired = timeoutMs >= 0 && now - start >= timeoutMs;
    // Only whole keys come back: what is held of a sequence waits for the next call.
    if (expired && idle) return std::nullopt;
    int64_t wait = timeoutMs < 0 ? -1 : std::max<int64_t>(0, start + timeoutMs - now);
    if (const std::optional<int64_t> deadline = decoder_.Deadline()) {
      const int64_t settle = std::max<int64_t>(0, *deadline - now);
      wait = wait < 0 ? settle : std::min(wait, settle);
    }
    idle = !Wait(static_cast<int>(std::min<int64_t>(wait, INT_MAX)));
    if (std::exchange(colorsChanged_, false)) return std::nullopt;
  }
}

std::vector<std::string> TtyTerminal::TakeTypedAhead() {
  std::vector<std::string> keys;
  // The key after an Esc already read came with it: typed after the Esc, not ahead.
  if (decoder_.NextCameWithEscape()) return keys;
  for (;;) {
    const int64_t now = clock_.MonotonicMilliseconds();
    decoder_.Timeout(now);
    while (std::optional<std::string> key = decoder_.Next()) keys.push_back(std::move(*key));
    const std::optional<int64_t> deadline = decoder_.Deadline();
    const int64_t settle = deadline ? std::max<int64_t>(0, *deadline - now) : 0;
    // Nothing more waiting and nothing held: all that was typed ahead is taken.
    if (!Wait(static_cast<int>(std::min<int64_t>(settle, INT_MAX))) && !deadline) return keys;
  }
}

bool TtyTerminal::Wait(int timeoutMs) {
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {signals_->Descriptor(), POLLIN, 0}};
  const int n = poll(fds, 2, timeoutMs);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    throw EndProgram{kHangUpStatus};
  }
  if (n == 0) return false;
  if (fds[1].revents & POLLIN) TakeSignals();
  if (fds[0].revents & POLLIN) {
    uint8_t bytes[256];
    const ssize_t count = read(inFd_, bytes, sizeof bytes);
    if (count > 0) {
      Take(bytes, static_cast<size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      throw EndProgram{kHangUpStatus};  // end of input, or the terminal hung up
    }
  } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    throw EndProgram{kHangUpStatus};
  }
  return true;
}

void TtyTerminal::TakeSignals() {
  int ending = 0;
  for (int signal : signals_->Take()) {
    if (signal == SIGWINCH) {
      Resize();
    } else if (signal == SIGCONT) {
      // Back from a stop: the terminal was given back to the shell; take it again.
      if (!suspended_) {
        Suspend();
        Resume();
      }
    } else if (IsTermination(signal) && ending == 0) {
      ending = signal;
    }
  }
  if (ending != 0) throw EndProgram{128 + ending};
}

void TtyTerminal::StopJob() {
  // The raw terminal sends no signal for Ctrl+Z: send the one it would, to the foreground job.
  // The stop handler gives the terminal back; once continued, the SIGCONT it reports has the
  // next wait take the terminal again and redraw.
  const pid_t job = tcgetpgrp(inFd_);
  kill(job > 0 ? -job : 0, SIGTSTP);
}

void TtyTerminal::Suspend() {
  if (suspended_) return;
  Send(LeaveModes());
  tcsetattr(inFd_, TCSADRAIN, &original_);
  DisarmTerminalRescue();
  suspended_ = true;
  cursorShape_ = -1;
  cursorVisibility_ = -1;
  cursorColor_ = -1;
}

void TtyTerminal::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  tcsetattr(inFd_, TCSANOW, &raw_);
  Send(EnterModes());
  ArmRescue();
  decoder_ = KeyDecoder();
  Resize();  // the size may have changed meanwhile; redraws everything
}

}  // namespace sw7240
