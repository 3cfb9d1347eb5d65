// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS keys: what the key decoder delivers and every editor, menu and table compares
// against. A key is one character, or the character 0 followed by the PC scan code of an
// extended key.
#pragma once

#include <string>
#include <string_view>

namespace sw7240 {

using namespace std::string_view_literals;

inline constexpr std::string_view KeyEnter = "\x0D"sv;
inline constexpr std::string_view KeyEsc = "\x1B"sv;
inline constexpr std::string_view KeyBackspace = "\x08"sv;
inline constexpr std::string_view KeySpace = " "sv;
inline constexpr std::string_view KeyCtrlC = "\x03"sv;
inline constexpr std::string_view KeyCtrlD = "\x04"sv;
inline constexpr std::string_view KeyCtrlE = "\x05"sv;
inline constexpr std::string_view KeyCtrlS = "\x13"sv;
inline constexpr std::string_view KeyCtrlX = "\x18"sv;
inline constexpr std::string_view KeyCtrlZ = "\x1A"sv;
inline constexpr std::string_view KeyCtrlH = "\x08"sv;
inline constexpr std::string_view KeyCtrlM = "\x0D"sv;
inline constexpr std::string_view KeyUp = "\0\x48"sv;
inline constexpr std::string_view KeyDown = "\0\x50"sv;
inline constexpr std::string_view KeyLeft = "\0\x4B"sv;
inline constexpr std::string_view KeyRight = "\0\x4D"sv;
inline constexpr std::string_view KeyHome = "\0\x47"sv;
inline constexpr std::string_view KeyEnd = "\0\x4F"sv;
inline constexpr std::string_view KeyPageUp = "\0\x49"sv;
inline constexpr std::string_view KeyPageDown = "\0\x51"sv;
inline constexpr std::string_view KeyInsert = "\0\x52"sv;
inline constexpr std::string_view KeyDelete = "\0\x53"sv;

// Ctrl+@ (the NUL byte), extended code 3 as on a PC.
inline constexpr std::string_view KeyCtrlAt = "\0\x03"sv;
inline constexpr std::string_view KeyShiftTab = "\0\x0F"sv;
inline constexpr std::string_view KeyF11 = "\0\x85"sv;
inline constexpr std::string_view KeyF12 = "\0\x86"sv;

// A paste (bracketed paste from the terminal): this prefix, then the pasted text in code
// page 437. No key compares equal to it, so wherever a paste means nothing it is dropped whole;
// the entries take its text as typed.
inline constexpr std::string_view KeyPastePrefix = "\0\xFF"sv;
inline bool IsPaste(std::string_view key) { return key.starts_with(KeyPastePrefix); }
inline std::string_view PastedText(std::string_view key) {
  return IsPaste(key) ? key.substr(KeyPastePrefix.size()) : std::string_view();
}

// F1 to F10: scan codes 59 to 68.
inline std::string FunctionKey(int n) { return std::string(1, '\0') + static_cast<char>(58 + n); }

}  // namespace sw7240
