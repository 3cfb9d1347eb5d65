// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437, the character set of every text the program draws, and its Unicode forms.
//
// Byte 0 shows as a blank; the control codes 1-31 and 127 show as the usual PC glyphs
// (smileys, card suits, arrows), as on the PC screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sw7240 {

// clang-format off
inline constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    U' ',    U'☺',    U'☻',    U'♥',    U'♦',    U'♣',    U'♠',    U'•',    U'◘',    U'○',    U'◙',    U'♂',    U'♀',    U'♪',    U'♫',    U'☼',
    U'►',    U'◄',    U'↕',    U'‼',    U'¶',    U'§',    U'▬',    U'↨',    U'↑',    U'↓',    U'→',    U'←',    U'∟',    U'↔',    U'▲',    U'▼',
    U' ',    U'!',    U'"',    U'#',    U'$',    U'%',    U'&',    U'\'',   U'(',    U')',    U'*',    U'+',    U',',    U'-',    U'.',    U'/',
    U'0',    U'1',    U'2',    U'3',    U'4',    U'5',    U'6',    U'7',    U'8',    U'9',    U':',    U';',    U'<',    U'=',    U'>',    U'?',
    U'@',    U'A',    U'B',    U'C',    U'D',    U'E',    U'F',    U'G',    U'H',    U'I',    U'J',    U'K',    U'L',    U'M',    U'N',    U'O',
    U'P',    U'Q',    U'R',    U'S',    U'T',    U'U',    U'V',    U'W',    U'X',    U'Y',    U'Z',    U'[',    U'\\',   U']',    U'^',    U'_',
    U'`',    U'a',    U'b',    U'c',    U'd',    U'e',    U'f',    U'g',    U'h',    U'i',    U'j',    U'k',    U'l',    U'm',    U'n',    U'o',
    U'p',    U'q',    U'r',    U's',    U't',    U'u',    U'v',    U'w',    U'x',    U'y',    U'z',    U'{',    U'|',    U'}',    U'~',    U'⌂',
    U'Ç',    U'ü',    U'é',    U'â',    U'ä',    U'à',    U'å',    U'ç',    U'ê',    U'ë',    U'è',    U'ï',    U'î',    U'ì',    U'Ä',    U'Å',
    U'É',    U'æ',    U'Æ',    U'ô',    U'ö',    U'ò',    U'û',    U'ù',    U'ÿ',    U'Ö',    U'Ü',    U'¢',    U'£',    U'¥',    U'₧',    U'ƒ',
    U'á',    U'í',    U'ó',    U'ú',    U'ñ',    U'Ñ',    U'ª',    U'º',    U'¿',    U'⌐',    U'¬',    U'½',    U'¼',    U'¡',    U'«',    U'»',
    U'░',    U'▒',    U'▓',    U'│',    U'┤',    U'╡',    U'╢',    U'╖',    U'╕',    U'╣',    U'║',    U'╗',    U'╝',    U'╜',    U'╛',    U'┐',
    U'└',    U'┴',    U'┬',    U'├',    U'─',    U'┼',    U'╞',    U'╟',    U'╚',    U'╔',    U'╩',    U'╦',    U'╠',    U'═',    U'╬',    U'╧',
    U'╨',    U'╤',    U'╥',    U'╙',    U'╘',    U'╒',    U'╓',    U'╫',    U'╪',    U'┘',    U'┌',    U'█',    U'▄',    U'▌',    U'▐',    U'▀',
    U'α',    U'ß',    U'Γ',    U'π',    U'Σ',    U'σ',    U'µ',    U'τ',    U'Φ',    U'Θ',    U'Ω',    U'δ',    U'∞',    U'φ',    U'ε',    U'∩',
    U'≡',    U'±',    U'≥',    U'≤',    U'⌠',    U'⌡',    U'÷',    U'≈',    U'°',    U'∙',    U'·',    U'√',    U'ⁿ',    U'²',    U'■',    U'\u00A0',
};
// clang-format on

// The byte 128-255 that shows `codePoint`, for typed letters and symbols beyond ASCII;
// nullopt when code page 437 has none. Never yields a control code or ASCII.
std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint);

// A plain ASCII stand-in, for terminals whose locale cannot show Unicode: box-drawing
// characters become '+', '-' and '|', shades and blocks '#', other non-ASCII '?'.
char Cp437ToAscii(uint8_t ch);

// Appends a character of the Basic Multilingual Plane (every one code page 437 shows) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Code page 437 text as UTF-8, for printers and exported files. Bytes below 0x80 stay ASCII:
// the PC glyphs of the control codes are for the screen only.
std::string Utf8FromCp437(std::string_view cp437);
// Code page 437 text as UTF-8 as the screen shows it: control codes as the PC's glyphs.
std::string ShownUtf8FromCp437(std::string_view cp437);
// The character that starts at byte `at` of UTF-8 text and the bytes it takes; no code where
// the bytes there are not UTF-8 (the length is then that of the broken sequence, at least 1).
struct Utf8Character {
  std::optional<char32_t> code;
  size_t length = 1;
};
Utf8Character Utf8CharacterAt(std::string_view utf8, size_t at);
// UTF-8 text, such as the definition data, as code page 437. Characters that code page 437
// lacks, and broken sequences, become `replacement`, or are left out without one.
std::string Cp437FromUtf8(std::string_view utf8, std::optional<char> replacement = '?');

}  // namespace sw7240
