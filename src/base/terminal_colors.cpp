// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/terminal_colors.h"

#include <cstdlib>
#include <optional>

#include "base/definition_data.h"

namespace sw7240 {

namespace {

// Turns an RGB or DOS colour into the SGR parameters a terminal understands. ChooseColorMode
// settles the mode from what is known of the terminal, NamedPalette supplies the colours, and
// ColorParameters then matches each one to the 256-colour entries or the 16 DOS colours, or passes
// it on exactly. Both searches share one weighted distance, and nothing here keeps state between
// calls.
constexpr int kCubeLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// DOS colour numbers (blue 1, red 4, ...) to ANSI ones (red 1, blue 4, ...).
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The red, green and blue weighted as the eye weighs them.
long Distance(Rgb a, Rgb b) {
  const long dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

}  // namespace

// The index must be 16 to 255, as lower ones would give a negative cube position. Entry 124 is
// cube position 108, so levels 3, 0, 0 and the colour AF0000; entry 232 is grey 8 and 255 is grey
// 238.
Rgb Xterm256Color(int index) {
  if (index >= 232) {
    const auto level = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  const int cube = index - 16;
  return {static_cast<uint8_t>(kCubeLevels[cube / 36]),
          static_cast<uint8_t>(kCubeLevels[cube / 6 % 6]),
          static_cast<uint8_t>(kCubeLevels[cube % 6])};
}

int Nearest256(Rgb color) {
  // The distance adds up per channel, so the nearest of the cube takes the nearest level in
  // each (the lower one on a tie, as the lowest entry wins); then the greys.
  auto level = [](int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
    }
    return best;
  };
  // For AAAAAA each channel takes level 3 (AF), giving entry 145 at distance 225. Grey 248 (A8 in
  // each channel) is at distance 36 and replaces it.
  int best = 16 + 36 * level(color.r) + 6 * level(color.g) + level(color.b);
  long bestDistance = Distance(Xterm256Color(best), color);
  for (int index = 232; index < 256; ++index) {
    const long distance = Distance(Xterm256Color(index), color);
    // A grey must be strictly nearer, so on a tie the cube entry stays.
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

namespace {

// On a tie the lower DOS number wins.
int NearestDos(Rgb color) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (Distance(kVgaPalette[static_cast<size_t>(i)], color) <
        Distance(kVgaPalette[static_cast<size_t>(best)], color)) {
      best = i;
    }
  }
  return best;
}

Rgb RgbOf(int32_t value) {
  return {static_cast<uint8_t>(value >> 16 & 0xFF), static_cast<uint8_t>(value >> 8 & 0xFF),
          static_cast<uint8_t>(value & 0xFF)};
}

}  // namespace

Rgb Palette::Foreground(int foreground, int background) const {
  // The first matching pair wins. Both numbers are cut to four bits, so a blinking foreground such
  // as 20 looks up colour 4.
  for (const Pair& pair : pairs) {
    if (pair.foreground == (foreground & 15) && pair.background == (background & 15)) {
      return pair.rgb;
    }
  }
  return foregrounds[static_cast<size_t>(foreground & 15)];
}

// Each record is a name, 16 foregrounds, 16 backgrounds, a pair count and that many triples. The
// reader only moves forward, so a record must be read whole even when its name does not match.
Palette NamedPalette(std::string_view name) {
  DefinitionReader reader(DefinitionTableText("palettes"));
  std::optional<Palette> first;
  while (!reader.AtEnd()) {
    const std::string own = reader.ReadString();
    Palette palette;
    for (Rgb& rgb : palette.foregrounds) rgb = RgbOf(reader.ReadInt());
    for (Rgb& rgb : palette.backgrounds) rgb = RgbOf(reader.ReadInt());
    // The end check stops the loop when the count promises more pairs than the data holds.
    for (int n = reader.ReadInt(); n > 0 && !reader.AtEnd(); --n) {
      Palette::Pair pair;
      pair.foreground = reader.ReadInt() & 15;
      pair.background = reader.ReadInt() & 15;
      pair.rgb = RgbOf(reader.ReadInt());
      palette.pairs.push_back(pair);
    }
    if (own == name) return palette;
    if (!first) first = std::move(palette);
  }
  // With no records at all, the default Palette still gives the VGA colours.
  return first ? *first : Palette{};
}

std::string ColorParameters(ColorMode mode, Rgb rgb, bool background) {
  const std::string select = background ? "48" : "38";
  switch (mode) {
    case ColorMode::kNone:
      return {};
    case ColorMode::kEight:
      return std::to_string((background ? 40 : 30) + kAnsiColor[NearestDos(rgb) & 7]);
    case ColorMode::kPalette: {
      const int color = NearestDos(rgb);
      // Bright colours use the codes 60 higher: DOS 12 is 30 + 60 + 1 = 91 as a foreground and 101
      // as a background.
      return std::to_string((background ? 40 : 30) + (color >= 8 ? 60 : 0) + kAnsiColor[color & 7]);
    }
    case ColorMode::kNearest256:
      return select + ";5;" + std::to_string(Nearest256(rgb));
    case ColorMode::kTrueColor:
      return select + ";2;" + std::to_string(rgb.r) + ";" + std::to_string(rgb.g) + ";" +
             std::to_string(rgb.b);
  }
  return {};
}

std::string ColorParameters(ColorMode mode, int color, bool background) {
  return ColorParameters(mode, kVgaPalette[static_cast<size_t>(color & 15)], background);
}

namespace {

bool TakesTrueColor(const ColorFacts& facts) {
  return facts.terminfoDirect || facts.colorTerm == "truecolor" || facts.colorTerm == "24bit";
}

}  // namespace

// The order of the tests matters: the user's wish for the terminal's palette comes before the
// richer modes, which are then tried from most colours to fewest. A terminal claiming 8 colours
// that answered for colour 15 gets kPalette; without that answer it gets kEight.
ColorMode ChooseColorMode(const ColorFacts& facts) {
  const bool trueColor = TakesTrueColor(facts);
  const bool has256 = facts.terminfoColors >= 256 || facts.answers256;
  const bool has16 = trueColor || has256 || facts.terminfoColors >= 16 || facts.answers16;
  const ColorMode fewer = facts.terminfoColors >= 8 ? ColorMode::kEight : ColorMode::kNone;
  if (facts.preference == "terminal") return has16 ? ColorMode::kPalette : fewer;
  if (trueColor) return ColorMode::kTrueColor;
  if (has256) return ColorMode::kNearest256;
  if (has16) return ColorMode::kPalette;
  return fewer;
}

bool WorthAskingForColors(const ColorFacts& facts) {
  return facts.terminfoColors < 16 && !TakesTrueColor(facts);
}

}  // namespace sw7240
