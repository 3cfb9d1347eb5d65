// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the bytes a terminal sends into DOS keys.
//
// A DOS key is one character, or the character 0 followed by the PC scan code of an
// extended key (Up "\0H", F1 "\0;", ...). The decoder knows the escape sequences of xterm,
// the Linux console, tmux, screen and rxvt in both cursor-key modes, and maps keys with
// Shift, Ctrl or Alt held to the plain key. It holds no clock: it is given the time of each
// byte, and told when time has passed without one, so that it can tell Esc pressed alone
// (no byte for kLoneEscapeMs) from the start of a sequence.
//
// ESC followed by a byte that starts no sequence is Esc followed by that key: tmux and screen hold
// a lone Esc back and pass it on together with the next key, and most emulators send Alt+x as
// ESC x. ESC [ and ESC O start sequences; when nothing finishes them within kUnfinishedMs they
// were typed, and come out as Esc and the key.
//
// A terminal's answers to the program's questions come out apart from the keys (NextAnswer):
// operating system commands (ESC ] ... BEL or ESC \), the device attributes (ESC [ ? ... c), and,
// while ExpectAnswers says one may come, a device control string (ESC P ... ESC \). Outside
// that time ESC P is Esc then P, a hot key.
//
// What never comes out: an unknown or broken sequence (dropped whole, never as text and never
// as Esc), other reports, bytes that are not UTF-8, and non-ASCII characters that code page 437
// cannot show. Non-ASCII characters that it can show (é, ü, £, ...) come out as their code page
// 437 byte.
//
// Other mappings: 127 (the usual Backspace) gives 8; LF (keypad Enter in some terminals)
// gives Enter (13); byte 0 (Ctrl+Space) gives "\0\x03" as on DOS; Shift+Tab gives
// "\0\x0F"; F11 and F12 give "\0\x85" and "\0\x86"; the keypad in application mode gives
// its digits, operators and Enter (13); st's ESC [ P and ESC [ 4 h (outside keypad-transmit
// mode) give Delete and Insert.
//
// A bracketed paste (ESC [ 200 ~ text ESC [ 201 ~) comes out as one key: KeyPastePrefix and
// the text in code page 437 (keys.h). A paste whose end mark does not come within
// kPasteQuietMs of its last byte ends there with what came; text beyond kMaxPaste bytes is
// left out.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace sw7240 {

class KeyDecoder {
 public:
  // Esc alone: how long no further byte may come.
  static constexpr int64_t kLoneEscapeMs = 25;
  // A sequence or character begun but not finished is dropped after this long.
  static constexpr int64_t kUnfinishedMs = 100;
  // A paste whose terminal went quiet before its end mark.
  static constexpr int64_t kPasteQuietMs = 500;
  // More text than any entry of the program takes.
  static constexpr size_t kMaxPaste = 4096;
  // The longest answer kept; a longer one is dropped whole.
  static constexpr size_t kMaxAnswer = 256;
  static constexpr size_t kMaxAnswers = 16;

  // Feeds one byte that arrived at nowMs (milliseconds on any clock that never goes back).
  void Add(uint8_t byte, int64_t nowMs);
  // Tells the decoder that it is nowMs; a lone Esc or an unfinished sequence whose time is
  // up is settled.
  void Timeout(int64_t nowMs);
  // The next whole key, oldest first; nullopt when none is complete.
  std::optional<std::string> Next();
  // Whether the next key came in one piece with an Esc before it (ESC x): it was typed after
  // the Esc, which a multiplexer held back, and is not a key typed ahead of whatever the Esc
  // does.
  bool NextCameWithEscape() const;
  // When Timeout must be called to settle what is held, or nullopt when nothing is held.
  std::optional<int64_t> Deadline() const;
  // The next answer of the terminal, oldest first, without its ESC and its end: "]11;rgb:..."
  // for an operating system command, "[?62;22c" for the device attributes, "P1$r2 q" for a
  // device control string.
  std::optional<std::string> NextAnswer();
  // A device control string may come as an answer until the device attributes arrive (the
  // terminal answers in order, and those were asked last) or untilMs passes.
  void ExpectAnswers(int64_t untilMs);

 private:
  enum class State {
    kGround,
    kEscape,
    kCsi,
    kSs3,
    kLinuxFunction,
    kMouse,
    kUtf8,
    kPaste,
    kString,  // an operating system command or a device control string: an answer
  };

  void Ground(uint8_t byte);
  void Escape(uint8_t byte);
  void Csi(uint8_t byte);
  void Ss3(uint8_t byte);
  void Utf8(uint8_t byte);
  void Paste(uint8_t byte);
  void String(uint8_t byte);
  void PushAnswer(std::string answer);
  // The Esc held (twice after ESC ESC) comes out; what is emitted next came with it.
  void EmitEscapes();
  // ESC and its intro byte were typed: Esc (twice after ESC ESC), then the key.
  void EscapeThen(uint8_t byte);
  void EndPaste();
  // Settles what is held as if its time were up.
  void Settle();
  void Emit(std::string key);
  void Reset();

  State state_ = State::kGround;
  std::string params_;         // parameter bytes of CSI and SS3 sequences
  bool overflow_ = false;      // more parameter bytes than any key has: dropped at the end
  bool doubleEscape_ = false;  // ESC ESC: rxvt's Alt prefix, or Esc pressed twice
  bool stringEscape_ = false;  // an ESC inside an answer: ESC \ ends it
  int remaining_ = 0;          // bytes still due (UTF-8 continuation, mouse report)
  int utf8Length_ = 0;
  char32_t codePoint_ = 0;
  int64_t lastByteMs_ = 0;
  std::string pasted_;  // the raw bytes of the paste being read
  std::string answer_;  // the answer being read, from its intro byte
  int64_t answersUntilMs_ = -1;
  struct Key {
    std::string text;
    bool withEscape = false;
  };
  std::deque<Key> keys_;
  bool withEscape_ = false;  // the keys emitted now came with an Esc before them
  std::deque<std::string> answers_;
};

}  // namespace sw7240
