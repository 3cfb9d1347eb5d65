// SPDX-License-Identifier: GPL-3.0-or-later
// How the 16 DOS text colours reach a terminal: a palette (the VGA one the screens were drawn
// for, or the high-contrast one of data/palettes.txt), as exactly as the terminal can show it.
//
// The emulators' own palettes differ from the VGA one (their grey 7 is near white, which
// leaves the bright-white hot-key letters unreadable on it), so a terminal that takes 24-bit
// colour is sent the palette's colours exactly, and one of 256 colours the nearest of its fixed
// entries 16-255 (0-15 are the user's to change). Only terminals with fewer colours, or a
// user who asks for it (SW7240_COLORS=terminal), get the terminal's own 16, each DOS colour as
// the one of the 16 nearest to the palette's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw7240 {

enum class ColorMode {
  kNone,        // no colours: bright foregrounds bold, a background as reverse video
  kEight,       // 8 colours: bright foregrounds bold, backgrounds 8-15 as 0-7
  kPalette,     // the terminal's own 16 colours
  kNearest256,  // the nearest of the fixed 256-colour entries 16-255
  kTrueColor,   // 24-bit colour: the VGA colours exactly
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The VGA palette in DOS order: black, blue, green, cyan, red, magenta, brown, light grey,
// dark grey, then the bright forms.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// How the DOS colours look, as foregrounds and as backgrounds. A pair gives a foreground that
// looks otherwise on one background: where a hot-key letter stands on a light highlight, say.
struct Palette {
  struct Pair {
    int foreground = 0;
    int background = 0;
    Rgb rgb;
  };
  std::array<Rgb, 16> foregrounds = kVgaPalette;
  std::array<Rgb, 16> backgrounds = kVgaPalette;
  std::vector<Pair> pairs;

  Rgb Foreground(int foreground, int background) const;
  Rgb Background(int background) const { return backgrounds[static_cast<size_t>(background & 15)]; }
};

// The palette of that name in the definition data ("vga", "contrast"); the first one, the VGA
// colours, for any other name.
Palette NamedPalette(std::string_view name);

// The colour of xterm's 256-colour entry `index` (16-255: the 6 x 6 x 6 cube, then 24 greys).
Rgb Xterm256Color(int index);
// The entry of 16-255 closest to `color` (distance in RGB, the red, green and blue weighted as
// the eye weighs them).
int Nearest256(Rgb color);

// The SGR parameters that select a colour as the foreground or background in a mode of colours:
// "38;2;170;0;0" (kTrueColor), "48;5;248" (kNearest256), "91" (kPalette: the DOS colour nearest
// to it; kEight: its dark form). Empty for kNone.
std::string ColorParameters(ColorMode mode, Rgb color, bool background);
// The same for DOS colour `color` (0-15) of the VGA palette.
std::string ColorParameters(ColorMode mode, int color, bool background);

// What is known of a terminal's colours.
struct ColorFacts {
  int terminfoColors = 0;       // the terminfo number "colors"; 0 or less: none
  bool terminfoDirect = false;  // the terminfo flag RGB or Tc
  std::string_view colorTerm;   // $COLORTERM
  std::string_view preference;  // $SW7240_COLORS: "terminal" keeps the terminal's palette,
                                // "contrast" names a palette
  bool answers16 = false;       // answered a query for colour 15
  bool answers256 = false;      // answered a query for colour 255
};
ColorMode ChooseColorMode(const ColorFacts& facts);
// Whether the terminal should be asked for its colours: terminfo claims fewer than 16.
bool WorthAskingForColors(const ColorFacts& facts);

}  // namespace sw7240
