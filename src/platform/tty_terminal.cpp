#include "platform/tty_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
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
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "base/cp437.h"

namespace sw7240 {

namespace {

constexpr int kHangUpStatus = 128 + SIGHUP;

// DOS colour numbers (blue 1, red 4, ...) to the terminal's (red 1, blue 4, ...).
constexpr short kCursesColor[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// DECSCUSR styles: blinking block and blinking underline, as the PC cursor blinks.
constexpr int kBlockCursor = 1;
constexpr int kUnderlineCursor = 3;

// A terminfo string, or "" when the terminal has none.
std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// Terminfo strings carry padding marks ("$<5>") that only tputs understands.
std::string WithoutPadding(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t end = s.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// A stream on a copy of fd, closed with the stream; nullptr (errno set) when either fails.
FILE* StreamOnCopy(int fd, const char* mode) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  FILE* stream = fdopen(copy, mode);
  if (stream == nullptr) {
    const int error = errno;
    close(copy);
    errno = error;
  }
  return stream;
}

}  // namespace

struct TtyTerminal::Curses {
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  bool utf8 = false;
  int colors = 0;  // 0: no colour at all
  std::map<int, short> pairs;
  short nextPair = 1;
  std::string setCursorStyle;    // Ss, with the style as parameter
  std::string resetCursorStyle;  // Se

  short Pair(short foreground, short background) {
    const int key = foreground * 256 + background;
    if (auto it = pairs.find(key); it != pairs.end()) return it->second;
    if (nextPair >= COLOR_PAIRS || init_pair(nextPair, foreground, background) == ERR) return 0;
    pairs[key] = nextPair;
    return nextPair++;
  }

  // Colours and attributes of a cell, as well as this terminal can show them.
  void Style(const Cell& cell, attr_t& attrs, short& pair) {
    const int fg = cell.fg & 15;
    const int bg = cell.bg & 15;
    attrs = cell.blink ? A_BLINK : A_NORMAL;
    pair = 0;
    if (colors >= 16) {
      pair = Pair(kCursesColor[fg], kCursesColor[bg]);
    } else if (colors >= 8) {
      if (fg >= 8) attrs |= A_BOLD;
      pair = Pair(kCursesColor[fg & 7], kCursesColor[bg & 7]);
    } else {
      if (bg != 0) attrs |= A_REVERSE;
      if (fg >= 8) attrs |= A_BOLD;
    }
  }
};

TtyTerminal::TtyTerminal(Clock& clock, int inFd, int outFd)
    : clock_(clock), inFd_(inFd), outFd_(outFd), curses_(std::make_unique<Curses>()) {
  if (tcgetattr(inFd_, &original_) != 0) {
    throw std::runtime_error(std::string("cannot read the terminal modes: ") +
                             std::strerror(errno));
  }
  // Raw mode and everything ncurses changes are covered by putting these modes back.
  undo_.Push([this] { tcsetattr(inFd_, TCSADRAIN, &original_); });
  undo_.Push([] { DisarmTerminalRescue(); });

  std::setlocale(LC_CTYPE, "");
  curses_->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Our handlers go in first, so that ncurses installs none of its own.
  signals_.emplace();
  undo_.Push([this] { signals_.reset(); });

  // ncurses gets streams of its own, so that nothing else buffered on stdout mixes in.
  curses_->out = StreamOnCopy(outFd_, "w");
  curses_->in = StreamOnCopy(inFd_, "r");
  undo_.Push([this] {
    if (curses_->out) fclose(curses_->out);
    if (curses_->in) fclose(curses_->in);
  });
  if (!curses_->out || !curses_->in) {
    throw std::runtime_error(std::string("cannot open the terminal: ") + std::strerror(errno));
  }
  SCREEN* screen = newterm(nullptr, curses_->out, curses_->in);
  if (screen == nullptr) {
    const char* type = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type \"") + (type ? type : "") +
                             "\" (set TERM to the terminal's name, for example xterm-256color)");
  }
  curses_->screen = screen;
  undo_.Push([this] {
    ResetCursorStyle();
    endwin();
    delscreen(curses_->screen);
  });
  if (Capability("cup").empty()) {
    throw std::runtime_error("the terminal cannot place the cursor (TERM is \"" +
                             std::string(termname()) + "\")");
  }
  typeahead(-1);  // keys waiting must not cut a screen update short
  nonl();
  noecho();
  SetRawMode();
  // Until ncurses has once come back from endwin it flushes at every cursor move of an
  // update; one round trip now makes each update go out in one write. Before start_color,
  // so that the coming back does not reset the terminal's palette.
  endwin();
  wrefresh(stdscr);
  if (has_colors() && start_color() == OK) {
    curses_->colors = COLORS;
    // The terminal's own colours are not assumed to be grey on black: black cells are then
    // always drawn as black, not left as whatever a cleared terminal shows.
    use_default_colors();
  }
  curses_->setCursorStyle = Capability("Ss");
  curses_->resetCursorStyle = Capability("Se");
  ArmRescue();
}

TtyTerminal::~TtyTerminal() { undo_.UndoAll(); }

void TtyTerminal::SetRawMode() {
  raw_ = original_;
  raw_.c_iflag &= static_cast<tcflag_t>(
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
  raw_.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  tcsetattr(inFd_, TCSANOW, &raw_);
  def_prog_mode();  // ncurses puts these modes back whenever it resumes
}

void TtyTerminal::ArmRescue() {
  // CAN first: it cuts short an escape sequence the program may have been half-way through.
  std::string reset = "\x18";
  for (const char* name : {"sgr0", "op", "cnorm"}) reset += WithoutPadding(Capability(name));
  if (cursorShape_ >= 0) reset += WithoutPadding(curses_->resetCursorStyle);
  reset += WithoutPadding(Capability("rmcup"));
  ArmTerminalRescue(outFd_, inFd_, original_, reset);
}

// Cursor styles go straight to the terminal: ncurses has no call for them, and they are rare.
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

void TtyTerminal::ResetCursorStyle() {
  if (cursorShape_ >= 0) Send(WithoutPadding(curses_->resetCursorStyle));
}

bool TtyTerminal::SupportsColor() const { return curses_->colors >= 16 && curses_->utf8; }

void TtyTerminal::Present(const VirtualScreen& screen) {
  latest_ = screen;
  presented_ = true;
  Draw();
}

void TtyTerminal::Draw() {
  if (suspended_) return;
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    DrawNotice();
    return;
  }
  if (noticeShown_) {
    noticeShown_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    fullRedraw_ = true;
  }
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell& cell = latest_.CellAt(r + 1, c + 1);
      if (!fullRedraw_ && cell == shown_[r][c]) continue;
      shown_[r][c] = cell;
      const wchar_t text[2] = {curses_->utf8 ? static_cast<wchar_t>(kCp437ToUnicode[cell.ch])
                                             : static_cast<wchar_t>(Cp437ToAscii(cell.ch)),
                               0};
      attr_t attrs = A_NORMAL;
      short pair = 0;
      curses_->Style(cell, attrs, pair);
      cchar_t wide{};
      setcchar(&wide, text, attrs, pair, nullptr);
      // The bottom right cell is stored even though the cursor cannot move past it.
      mvwadd_wch(stdscr, r, c, &wide);
    }
  }
  fullRedraw_ = false;
  PlaceCursor();
  wrefresh(stdscr);
}

void TtyTerminal::PlaceCursor() {
  const bool visible = latest_.CursorVisible();
  const bool block = latest_.CursorFirstScanLine() <= 2;
  int visibility = 0;
  if (visible) {
    wmove(stdscr, latest_.CursorRow() - 1, latest_.CursorColumn() - 1);
    // Without a cursor-style capability the block cursor is asked for as "very visible".
    visibility = block && curses_->setCursorStyle.empty() ? 2 : 1;
  }
  leaveok(stdscr, visible ? FALSE : TRUE);
  if (visibility != cursorVisibility_) {
    curs_set(visibility);
    cursorVisibility_ = visibility;
  }
  const int shape = block ? kBlockCursor : kUnderlineCursor;
  if (visible && !curses_->setCursorStyle.empty() && shape != cursorShape_) {
    const bool first = cursorShape_ < 0;
    Send(WithoutPadding(tiparm(curses_->setCursorStyle.c_str(), shape)));
    cursorShape_ = shape;
    if (first) ArmRescue();  // a crash now also has to put the cursor style back
  }
}

void TtyTerminal::DrawNotice() {
  if (!noticeShown_) {
    noticeShown_ = true;
    clearok(curscr, TRUE);
  }
  fullRedraw_ = true;
  werase(stdscr);
  const std::string notice[2] = {
      "Please make the window at least 80 x 25.",
      "It is " + std::to_string(COLS) + " x " + std::to_string(LINES) + " now.",
  };
  for (int i = 0; i < 2; ++i) {
    const int row = LINES / 2 - 1 + i;
    if (row < 0 || row >= LINES) continue;
    const int length = std::min(static_cast<int>(notice[i].size()), COLS);
    mvwaddnstr(stdscr, row, std::max(0, (COLS - length) / 2), notice[i].c_str(), length);
  }
  leaveok(stdscr, TRUE);
  if (cursorVisibility_ != 0) {
    curs_set(0);
    cursorVisibility_ = 0;
  }
  wrefresh(stdscr);
}

void TtyTerminal::Resize() {
  if (suspended_) return;  // Resume looks at the size again
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  clearok(curscr, TRUE);
  fullRedraw_ = true;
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
  }
}

std::vector<std::string> TtyTerminal::TakeTypedAhead() {
  std::vector<std::string> keys;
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
      const int64_t now = clock_.MonotonicMilliseconds();
      for (ssize_t i = 0; i < count; ++i) decoder_.Add(bytes[i], now);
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

void TtyTerminal::Suspend() {
  if (suspended_) return;
  ResetCursorStyle();
  endwin();
  tcsetattr(inFd_, TCSADRAIN, &original_);
  DisarmTerminalRescue();
  suspended_ = true;
  cursorShape_ = -1;
  cursorVisibility_ = -1;
}

void TtyTerminal::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  tcsetattr(inFd_, TCSANOW, &raw_);
  ArmRescue();
  decoder_ = KeyDecoder();
  Resize();  // the size may have changed meanwhile; redraws everything
  if (!presented_) wrefresh(stdscr);
}

}  // namespace sw7240
