// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/keys.h"

namespace sw7240 {
namespace {

using Keys = std::vector<std::string>;

// Copies by length, so the zero byte that starts an extended key is kept.
std::string K(std::string_view key) { return std::string(key); }

// Bytes as a reader wants them in a failure message: ESC [ 1 ; 5 A.
std::string Shown(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    if (c == 0x1B) {
      out += "ESC";
    } else if (c > 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      // Needs room for four bytes: 'x', two hex digits and the closing zero.
      char hex[8];
      std::snprintf(hex, sizeof hex, "x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Next returns nothing once the queue is empty, which ends the loop.
Keys Drain(KeyDecoder& decoder) {
  Keys keys;
  while (std::optional<std::string> key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// All bytes arrive together, then the terminal stays quiet long enough to settle anything.
Keys Decode(std::string_view bytes) {
  KeyDecoder decoder;
  for (unsigned char c : bytes) decoder.Add(c, 1000);
  // This is 1000 ms after the last byte, well past the 25, 100 and 500 ms limits that the timed
  // tests below check.
  decoder.Timeout(2000);
  return Drain(decoder);
}

struct Case {
  // Ends at the first zero byte, so input that contains one cannot go into a table and is passed
  // to Decode with its length.
  const char* bytes;
  Keys keys;
};

void ExpectTable(const char* terminal, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << terminal << ": " << Shown(c.bytes);
  }
}

// One case to a line.
// clang-format off
TEST(KeyDecoderTest, PlainBytes) {
  ExpectTable("plain", {
      {"a", {"a"}},
      {"Az", {"A", "z"}},
      {"\r", {K(KeyEnter)}},
      {"\x7F", {K(KeyBackspace)}},
      {"\n", {K(KeyEnter)}},  // keypad Enter in alacritty; no key of the program is Ctrl+J
      {"\x08", {K(KeyBackspace)}},
      {"\x03", {K(KeyCtrlC)}},
      {"\x13\x11\x18\x05\x04", {K(KeyCtrlS), "\x11", K(KeyCtrlX), K(KeyCtrlE), K(KeyCtrlD)}},
      {"\t", {"\t"}},
  });
  // Ctrl+Space sends byte 0; DOS gives it as an extended key, never a lone 0.
  EXPECT_EQ(Decode(std::string_view("\0", 1)), Keys{std::string("\0\x03", 2)});
}

TEST(KeyDecoderTest, Xterm) {
  // The last character names the key, or the number before '~' does. A second number after ';' is
  // the modifier: in ESC [ 1 ; 5 A the 5 is Ctrl, and the A alone makes it Up.
  ExpectTable("xterm", {
      {"\x1B[A", {K(KeyUp)}},
      {"\x1B[B", {K(KeyDown)}},
      {"\x1B[C", {K(KeyRight)}},
      {"\x1B[D", {K(KeyLeft)}},
      {"\x1B[H", {K(KeyHome)}},
      {"\x1B[F", {K(KeyEnd)}},
      {"\x1BOH", {K(KeyHome)}},
      {"\x1BOF", {K(KeyEnd)}},
      {"\x1B[2~", {K(KeyInsert)}},
      {"\x1B[3~", {K(KeyDelete)}},
      {"\x1B[5~", {K(KeyPageUp)}},
      {"\x1B[6~", {K(KeyPageDown)}},
      {"\x1BOP", {FunctionKey(1)}},
      {"\x1BOS", {FunctionKey(4)}},
      {"\x1B[15~", {FunctionKey(5)}},
      {"\x1B[17~", {FunctionKey(6)}},
      {"\x1B[21~", {FunctionKey(10)}},
      {"\x1B[23~", {std::string("\0\x85", 2)}},
      {"\x1B[24~", {std::string("\0\x86", 2)}},
      {"\x1B[Z", {std::string("\0\x0F", 2)}},
      // Modifiers give the plain key.
      {"\x1B[1;5A", {K(KeyUp)}},
      {"\x1B[1;2D", {K(KeyLeft)}},
      {"\x1B[1;3H", {K(KeyHome)}},
      {"\x1B[3;5~", {K(KeyDelete)}},
      {"\x1B[1;2P", {FunctionKey(1)}},
      {"\x1B[15;6~", {FunctionKey(5)}},
  });
}

TEST(KeyDecoderTest, XtermApplicationMode) {
  // In this mode the keypad sends ESC O and a letter, where p to y stand for 0 to 9. ESC O 5 A has
  // its modifier straight after the O.
  ExpectTable("xterm, application cursor and keypad", {
      {"\x1BOA", {K(KeyUp)}},
      {"\x1BOB", {K(KeyDown)}},
      {"\x1BOC", {K(KeyRight)}},
      {"\x1BOD", {K(KeyLeft)}},
      {"\x1BOH", {K(KeyHome)}},
      {"\x1BOF", {K(KeyEnd)}},
      {"\x1BO5A", {K(KeyUp)}},
      {"\x1BOM", {K(KeyEnter)}},
      {"\x1BOp\x1BOy\x1BOk\x1BOm", {"0", "9", "+", "-"}},
  });
}

TEST(KeyDecoderTest, LinuxConsole) {
  // In ESC [ [ A the second bracket belongs to the sequence. If it were taken as the end, the A
  // would come out as a typed letter.
  ExpectTable("linux", {
      {"\x1B[1~", {K(KeyHome)}},
      {"\x1B[4~", {K(KeyEnd)}},
      {"\x1B[2~", {K(KeyInsert)}},
      {"\x1B[[A", {FunctionKey(1)}},
      {"\x1B[[E", {FunctionKey(5)}},
      {"\x1B[17~", {FunctionKey(6)}},
      {"\x1B[G", {}},  // keypad 5
  });
}

TEST(KeyDecoderTest, TmuxAndScreen) {
  ExpectTable("tmux, screen", {
      {"\x1B[1~", {K(KeyHome)}},
      {"\x1B[4~", {K(KeyEnd)}},
      {"\x1BOA", {K(KeyUp)}},
      {"\x1B[1;5D", {K(KeyLeft)}},
      {"\x1BOP", {FunctionKey(1)}},
      {"\x1B[20~", {FunctionKey(9)}},
  });
}

TEST(KeyDecoderTest, Rxvt) {
  // Modifiers show in the last character here: a small letter for an arrow, or '^', '$' or '@' in
  // place of '~'. The '$' needs care because in standard sequences it cannot be the last byte.
  // With Alt a second ESC comes first, and it must not come out as an Esc key.
  ExpectTable("rxvt", {
      {"\x1B[7~", {K(KeyHome)}},
      {"\x1B[8~", {K(KeyEnd)}},
      {"\x1B[11~", {FunctionKey(1)}},
      {"\x1B[14~", {FunctionKey(4)}},
      {"\x1B[a", {K(KeyUp)}},         // Shift
      {"\x1BOd", {K(KeyLeft)}},       // Ctrl
      {"\x1B[2^", {K(KeyInsert)}},    // Ctrl
      {"\x1B[3$", {K(KeyDelete)}},    // Shift
      {"\x1B[7@", {K(KeyHome)}},      // Ctrl+Shift
      {"\x1B\x1B[A", {K(KeyUp)}},     // Alt
      {"\x1B\x1B[5~", {K(KeyPageUp)}},
  });
}

// Outside keypad-transmit mode st sends codes of its own for Insert and Delete; inside it, the
// xterm ones.
TEST(KeyDecoderTest, St) {
  // The number before P decides: none gives Delete, 1;2 gives F1 and 2 gives nothing. In the same
  // way 4h is Insert while 5h is dropped.
  ExpectTable("st", {
      {"\x1B[P", {K(KeyDelete)}},
      {"\x1B[4h", {K(KeyInsert)}},
      {"\x1B[4l", {K(KeyInsert)}},   // Shift
      {"\x1B[3~", {K(KeyDelete)}},
      {"\x1B[2~", {K(KeyInsert)}},
      {"\x1B[H", {K(KeyHome)}},
      {"\x1B[1~", {K(KeyHome)}},
      {"\x1B[4~", {K(KeyEnd)}},
      {"\x1B[5~", {K(KeyPageUp)}},
      {"\x1BOP", {FunctionKey(1)}},
      {"\x1BOM", {K(KeyEnter)}},
      {"\x1B[1;2P", {FunctionKey(1)}},
      {"\x1B[2P", {}},               // not a key
      {"\x1B[5h", {}},
  });
}

TEST(KeyDecoderTest, AlacrittyKittyVte) {
  ExpectTable("alacritty", {
      {"\n", {K(KeyEnter)}},          // keypad Enter
      {"\r", {K(KeyEnter)}},
      {"\x1B[H", {K(KeyHome)}},
      {"\x1BOH", {K(KeyHome)}},
      {"\x1B[2~", {K(KeyInsert)}},
      {"\x1B[3~", {K(KeyDelete)}},
      {"\x1BOA", {K(KeyUp)}},
  });
  ExpectTable("kitty", {
      {"\x1B[A", {K(KeyUp)}},
      {"\x1B[F", {K(KeyEnd)}},
      {"\x1B[2~", {K(KeyInsert)}},
      {"\x1B[3~", {K(KeyDelete)}},
      {"\x1BOQ", {FunctionKey(2)}},
      {"\x1B[15~", {FunctionKey(5)}},
      {"\x1B[1;5C", {K(KeyRight)}},
  });
  ExpectTable("xfce4-terminal (VTE)", {
      {"\x1BOH", {K(KeyHome)}},
      {"\x1BOF", {K(KeyEnd)}},
      {"\x1B[3~", {K(KeyDelete)}},
      {"\x1BOP", {FunctionKey(1)}},
      {"\x1B[3;2~", {K(KeyDelete)}},
  });
}

TEST(KeyDecoderTest, Utf8Letters) {
  // Each letter is decoded to Unicode and then looked up in code page 437: C3 A9 is U+00E9, which
  // is byte 82. Overlong forms are refused, so C0 AF does not pass as '/'. The literals are split
  // where the next letter would be read as a hex digit.
  ExpectTable("UTF-8", {
      {"\xC3\xA9", {"\x82"}},          // é
      {"\xC2\xA3", {"\x9C"}},          // £
      {"\xC3\x9C" "a", {"\x9A", "a"}},  // Ü
      {"\xE2\x82\xAC", {}},             // € has no code page 437 byte
      {"\xE2\x98\xBA", {}},             // ☺ would be a control code
      {"\xC3" "A", {"A"}},              // broken character: the ASCII byte survives
      {"\xFF\xFE" "b", {"b"}},
      {"\xC0\xAF", {}},                 // overlong '/'
      {"\xE0\x83\xA9", {}},             // overlong é
      {"\xED\xA0\x80", {}},             // surrogate
      {"\xF0\x9F\x98\x80", {}},         // emoji
  });
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  ExpectTable("unknown", {
      {"\x1B[99~", {}},
      {"\x1B[?1;2c", {}},                // device attributes report
      {"\x1B[<0;12;5M", {}},             // SGR mouse report
      {"\x1B[M !!x", {"x"}},             // X10 mouse report: three raw bytes
      {"\x1B[201~", {}},                 // a paste's end mark without its start
      {"\x1B[I\x1B[O", {}},              // focus in, focus out
      {"\x1B]4;15;rgb:ffff/ffff/ffff\x1B\\", {}},  // colour query answers
      {"\x1B]4;255;rgb:eeee/eeee/eeee\x07q", {"q"}},
      {"\x1B]11;rgb:0000/0000/0000", {}},      // cut short
      {"\x1B[27;5;13~", {}},             // modifyOtherKeys
      {"\x1B[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15A", {}},  // more parameters than any key
      {"\x1B[[Z", {}},
      {"\x1BOz", {}},
      {"\x1B[1\x1B[B", {K(KeyDown)}},
      {"\x1B[12", {}},                   // unfinished, then quiet
  });
}

// tmux and screen pass a held Esc on together with the next key, and emulators send Alt+x as
// ESC x: Esc, then the key, wherever the byte starts no sequence.
TEST(KeyDecoderTest, EscapeThenAKey) {
  ExpectTable("Esc then a key", {
      {"\x1B" "f", {K(KeyEsc), "f"}},
      {"\x1B" "F", {K(KeyEsc), "F"}},
      {"\x1B" "P", {K(KeyEsc), "P"}},     // no answer awaited: a hot key, not a control string
      {"\x1B" "M", {K(KeyEsc), "M"}},
      {"\x1B" "c", {K(KeyEsc), "c"}},
      {"\x1B" "1", {K(KeyEsc), "1"}},
      {"\x1B" "9", {K(KeyEsc), "9"}},
      {"\x1B" "\\", {K(KeyEsc), "\\"}},
      {"\x1B\r", {K(KeyEsc), K(KeyEnter)}},
      {"\x1B\x7F", {K(KeyEsc), K(KeyBackspace)}},
      {"\x1B\xC3\xA9", {K(KeyEsc), "\x82"}},  // Alt+é
      {"\x1B" "fq", {K(KeyEsc), "f", "q"}},
      {"\x1B" "C" "\x1B" "O", {K(KeyEsc), "C", K(KeyEsc), "O"}},
      // Esc twice, and before a key.
      {"\x1B\x1B", {K(KeyEsc), K(KeyEsc)}},
      {"\x1B\x1B" "f", {K(KeyEsc), K(KeyEsc), "f"}},
      {"\x1B\x1B\x1B" "1", {K(KeyEsc), K(KeyEsc), K(KeyEsc), "1"}},
      // Real sequences that start the same way.
      {"\x1BOF", {K(KeyEnd)}},
      {"\x1BOP", {FunctionKey(1)}},
      {"\x1B[F", {K(KeyEnd)}},
      {"\x1B[P", {K(KeyDelete)}},
      {"\x1B[1;3F", {K(KeyEnd)}},        // Alt+End
      {"\x1B\x1B[A", {K(KeyUp)}},        // rxvt's Alt+Up
      {"\x1B[[A", {FunctionKey(1)}},
      // ESC [ and ESC O that nothing finishes were typed.
      {"\x1BO", {K(KeyEsc), "O"}},
      {"\x1B[", {K(KeyEsc), "["}},
      {"\x1B]", {K(KeyEsc), "]"}},
  });
}

// The key that came in one piece with an Esc was typed after it: it says so, for the discard of
// keys typed ahead.
TEST(KeyDecoderTest, TheKeyAfterAHeldEscapeSaysSo) {
  struct FlagCase {
    const char* bytes;
    std::vector<bool> withEscape;  // per key
  };
  const FlagCase cases[] = {
      {"\x1B" "f", {false, true}},
      {"\x1B\xC3\xA9", {false, true}},
      {"\x1B\x1B", {false, true}},
      {"\x1B\x1B" "f", {false, true, true}},
      {"\x1BO", {false, true}},
      {"f\x1B[A\x1B", {false, false, false}},
  };
  for (const FlagCase& c : cases) {
    KeyDecoder decoder;
    for (unsigned char b : std::string_view(c.bytes)) decoder.Add(b, 1000);
    decoder.Timeout(2000);
    std::vector<bool> flags;
    while (true) {
      const bool flag = decoder.NextCameWithEscape();
      if (!decoder.Next()) break;
      flags.push_back(flag);
    }
    EXPECT_EQ(flags, c.withEscape) << Shown(c.bytes);
  }
}

TEST(KeyDecoderTest, KeysBackToBack) {
  // A finished sequence must leave nothing behind that could change the key after it.
  ExpectTable("back to back", {
      {"\x1B[A\x1B[Bq", {K(KeyUp), K(KeyDown), "q"}},
      {"\x1BOP\x1B[[A\x1B[7~", {FunctionKey(1), FunctionKey(1), K(KeyHome)}},
      {"x\x1B[Dy", {"x", K(KeyLeft), "y"}},
  });
}

// clang-format on

// A step is bytes arriving at a time, or (bytes empty) the time passing quietly.
struct Step {
  // Cannot hold a zero byte, since the text would end there and a lone zero would count as a quiet
  // step.
  const char* bytes;
  int64_t atMs;
};
struct TimedCase {
  const char* what;
  std::vector<Step> steps;
  Keys keys;
};

Keys Timed(const TimedCase& c) {
  KeyDecoder decoder;
  for (const Step& step : c.steps) {
    const std::string_view bytes = step.bytes;
    // For a quiet step the loop below has nothing to add, so a step does one or the other.
    if (bytes.empty()) decoder.Timeout(step.atMs);
    for (unsigned char b : bytes) decoder.Add(b, step.atMs);
  }
  return Drain(decoder);
}

TEST(KeyDecoderTest, LoneEscapeNeedsQuiet) {
  const TimedCase cases[] = {
      {"Esc, not enough wait", {{"\x1B", 0}, {"", 24}}, {}},
      {"Esc, enough wait", {{"\x1B", 0}, {"", 25}}, {K(KeyEsc)}},
      {"sequence split, not enough wait", {{"\x1B", 0}, {"[A", 20}, {"", 500}}, {K(KeyUp)}},
      {"Esc then typed text, enough wait",
       {{"\x1B", 0}, {"[A", 30}, {"", 500}},
       {K(KeyEsc), "[", "A"}},
      {"Esc twice, enough wait", {{"\x1B\x1B", 0}, {"", 25}}, {K(KeyEsc), K(KeyEsc)}},
      {"Esc three times", {{"\x1B\x1B\x1B", 0}, {"", 25}}, {K(KeyEsc), K(KeyEsc), K(KeyEsc)}},
      {"Esc twice then a letter", {{"\x1B\x1Bx", 0}, {"", 25}}, {K(KeyEsc), K(KeyEsc), "x"}},
      // tmux holds Esc for its escape-time and sends it with the key typed meanwhile.
      {"Esc then F through tmux",
       {{"\x1B"
         "f",
         150},
        {"", 2000}},
       {K(KeyEsc), "f"}},
      {"Esc then O through tmux, then F",
       {{"\x1BO", 150}, {"", 250}, {"f", 300}},
       {K(KeyEsc), "O", "f"}},
      {"ESC O with its final just in time", {{"\x1BO", 0}, {"F", 99}}, {K(KeyEnd)}},
      {"ESC [ settled", {{"\x1B[", 0}, {"", 100}, {"A", 150}}, {K(KeyEsc), "[", "A"}},
      {"Esc after a key", {{"a\x1B", 0}, {"", 25}}, {"a", K(KeyEsc)}},
      {"unfinished sequence, not enough wait", {{"\x1B[1;5", 0}, {"", 99}, {"A", 99}}, {K(KeyUp)}},
      {"unfinished sequence, enough wait", {{"\x1B[1;5", 0}, {"", 100}}, {}},
      {"half a character, not enough wait", {{"\xC3", 0}, {"\xA9", 50}}, {"\x82"}},
      {"half a character, enough wait", {{"\xC3", 0}, {"", 100}, {"\xA9", 101}}, {}},
  };
  for (const TimedCase& c : cases) EXPECT_EQ(Timed(c), c.keys) << c.what;
}

// A paste is one key: the prefix, then the text in code page 437.
std::string Pasted(std::string_view text) { return K(KeyPastePrefix) + std::string(text); }

// clang-format off
TEST(KeyDecoderTest, PasteComesAsOneKey) {
  // Inside a paste only the full end mark has a meaning. An ESC just before it stays text, and so
  // does a broken mark such as ESC [ 201 without its '~'. Letters are translated as if typed, so ü
  // becomes byte 81, while the euro sign and the broken character vanish.
  ExpectTable("bracketed paste", {
      {"\x1B[200~BOAT.QLX\x1B[201~", {Pasted("BOAT.QLX")}},
      {"\x1B[200~\x1B[201~", {Pasted("")}},
      {"a\x1B[200~12\r3\x1B[201~b", {"a", Pasted("12\r3"), "b"}},
      {"\x1B[200~\x1B[A\x1B\x1B[201~", {Pasted("\x1B[A\x1B")}},  // escapes inside stay text
      {"\x1B[200~Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC\xC3\x1B[201~", {Pasted("Gr\x81\xE1 ")}},  // ü ß, no €, broken
      {"\x1B[200~x\x1B[201\x1B[201~", {Pasted("x\x1B[201")}},
  });
}
// clang-format on

TEST(KeyDecoderTest, PasteCutByTheTimeOutEndsWithWhatCame) {
  // An open paste may be quiet for 499 ms but is closed at 500. What follows counts as typed, so
  // the late C is a key of its own and the late end mark is dropped. A partly received end mark is
  // handed over as text.
  const TimedCase cases[] = {
      {"slow paste, end mark in time",
       {{"\x1B[200~AB", 0}, {"", 499}, {"C\x1B[201~", 499}},
       {Pasted("ABC")}},
      {"end mark never comes",
       {{"\x1B[200~AB", 0}, {"", 500}, {"C", 600}, {"\x1B[201~", 600}, {"", 2000}},
       {Pasted("AB"), "C"}},
      {"cut inside the end mark", {{"\x1B[200~AB\x1B[20", 0}, {"", 500}}, {Pasted("AB\x1B[20")}},
  };
  for (const TimedCase& c : cases) EXPECT_EQ(Timed(c), c.keys) << c.what;
}

TEST(KeyDecoderTest, PasteLongerThanTheLimitKeepsItsStartAndItsFraming) {
  const std::string text(KeyDecoder::kMaxPaste + 1000, 'x');
  // The 1000 surplus bytes are swallowed, not typed, and the end mark is still recognised after
  // them, or q would not come out as a key.
  EXPECT_EQ(Decode("\x1B[200~" + text + "\x1B[201~q"),
            (Keys{Pasted(text.substr(0, KeyDecoder::kMaxPaste)), "q"}));
}

// The terminal's answers come out apart from the keys typed around them.
TEST(KeyDecoderTest, AnswersComeApartFromTheKeys) {
  struct AnswerCase {
    const char* what;
    std::string bytes;
    int64_t expectUntilMs;  // -1: no control string awaited
    Keys keys;
    Keys answers;
  };
  const AnswerCase cases[] = {
      {"colour, BEL", "\x1B]4;15;rgb:ffff/ffff/ffff\x07q", -1, {"q"}, {"]4;15;rgb:ffff/ffff/ffff"}},
      {"colour, ST",
       "a\x1B]12;rgb:cccc/cccc/cccc\x1B\\b",
       -1,
       {"a", "b"},
       {"]12;rgb:cccc/cccc/cccc"}},
      {"device attributes", "\x1B[?62;22c\x1B[A", -1, {K(KeyUp)}, {"[?62;22c"}},
      {"cursor style awaited", "\x1BP1$r2 q\x1B\\\x1B[?6c", 5000, {}, {"P1$r2 q", "[?6c"}},
      {"refused cursor style", "\x1BP0$r\x1B\\", 5000, {}, {"P0$r"}},
      {"after the device attributes ESC P is a hot key",
       "\x1B[?6c\x1B"
       "P",
       5000,
       {K(KeyEsc), "P"},
       {"[?6c"}},
      {"not awaited: keys", "\x1BPq", -1, {K(KeyEsc), "P", "q"}, {}},
      {"awaited, but it was Esc then P", "\x1BP", 5000, {K(KeyEsc), "P"}, {}},
      {"in order",
       "\x1B]11;rgb:0/0/0\x07\x1B]12;rgb:1/1/1\x07",
       -1,
       {},
       {"]11;rgb:0/0/0", "]12;rgb:1/1/1"}},
      {"cut short by a key's sequence", "\x1B]11;rgb:0\x1B[B", -1, {K(KeyDown)}, {}},
      {"cut short, then quiet", "\x1B]11;rgb:0000/00", -1, {}, {}},
      {"longer than any answer",
       "\x1B]11;" + std::string(KeyDecoder::kMaxAnswer, '0') + "\x07x",
       -1,
       {"x"},
       {}},
      {"other reports are not answers", "\x1B[>41;380;0c\x1B[12;40R", -1, {}, {}},
  };
  for (const AnswerCase& c : cases) {
    KeyDecoder decoder;
    decoder.ExpectAnswers(c.expectUntilMs);
    for (unsigned char b : c.bytes) decoder.Add(b, 1000);
    decoder.Timeout(2000);
    Keys answers;
    while (std::optional<std::string> answer = decoder.NextAnswer()) answers.push_back(*answer);
    EXPECT_EQ(Drain(decoder), c.keys) << c.what;
    EXPECT_EQ(answers, c.answers) << c.what;
  }
}

TEST(KeyDecoderTest, ControlStringsAreAwaitedOnlyUntilTheirTimeIsUp) {
  KeyDecoder decoder;
  decoder.ExpectAnswers(500);
  for (unsigned char b : std::string_view("\x1BP1$r2 q\x1B\\")) decoder.Add(b, 100);
  for (unsigned char b : std::string_view("\x1BP")) decoder.Add(b, 600);
  decoder.Timeout(2000);
  EXPECT_EQ(decoder.NextAnswer(), "P1$r2 q");
  EXPECT_EQ(decoder.NextAnswer(), std::nullopt);
  EXPECT_EQ(Drain(decoder), (Keys{K(KeyEsc), "P"}));
}

TEST(KeyDecoderTest, DeadlineSaysWhenToLookAgain) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.Deadline());
  decoder.Add('a', 5);
  // A finished key leaves nothing to wait for, even while it is still in the queue.
  EXPECT_FALSE(decoder.Deadline());
  decoder.Add(0x1B, 7);
  EXPECT_EQ(decoder.Deadline(), 7 + KeyDecoder::kLoneEscapeMs);
  decoder.Add('[', 9);
  // The wait counts from the newest byte, so it runs from 9 and not from 7, and the longer limit
  // for unfinished sequences applies.
  EXPECT_EQ(decoder.Deadline(), 9 + KeyDecoder::kUnfinishedMs);
  decoder.Add('A', 10);
  EXPECT_FALSE(decoder.Deadline());
  EXPECT_EQ(Drain(decoder), (Keys{"a", K(KeyUp)}));
}

// Whatever arrives, only whole DOS keys come out.
TEST(KeyDecoderTest, AnyByteStreamGivesWellFormedKeys) {
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(7240);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 9);
  KeyDecoder decoder;
  int64_t now = 0;
  for (int i = 0; i < 200000; ++i) {
    // Bias towards the bytes that start and shape sequences.
    const int p = pick(random);
    // ESC, '[' and 'O' each get one pick in ten, and the other seven draw from all byte values.
    // With even odds few sequences would get past their first byte.
    const uint8_t b = p == 0   ? 0x1B
                      : p == 1 ? '['
                      : p == 2 ? 'O'
                               : static_cast<uint8_t>(byte(random));
    // One byte in ten comes 30 ms late. That is enough to settle a lone Esc but not to give up an
    // unfinished sequence, so both paths are mixed in one stream.
    now += pick(random) == 0 ? 30 : 0;
    decoder.Add(b, now);
    while (std::optional<std::string> key = decoder.Next()) {
      // A plain key is one byte other than zero and an extended key is a zero byte with a code
      // after it. A paste is the one form that may be longer.
      const bool plain = key->size() == 1 && (*key)[0] != '\0';
      const bool extended = key->size() == 2 && (*key)[0] == '\0';
      ASSERT_TRUE(plain || extended || IsPaste(*key)) << Shown(*key);
    }
  }
}

}  // namespace
}  // namespace sw7240
