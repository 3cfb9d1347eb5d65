// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/terminal_colors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sw7240 {
namespace {

// Each DOS colour as the three kinds of colour terminal are told it, foreground and background.
// clang-format off
TEST(TerminalColorsTest, EachColourInEachMode) {
  // DOS and ANSI number the colours differently: blue is 1 and red is 4 in DOS, while ANSI has red
  // at 31 and blue at 34. The palette column therefore can't be had by adding 30 to the colour.
  struct Row {
    int color;
    const char* trueColor;  // the VGA colour exactly
    int nearest;            // of the fixed entries 16-255
    int palette;            // ANSI foreground number; the background is 10 more
  };
  // Colour 6, for example, is 170;85;0. The closest cube levels are 175, 95 and 0, steps 3, 1 and
  // 0, which gives 16 + 3 * 36 + 1 * 6 + 0 = 130. Colour 7 is nearer to a grey, entry 248 with 168
  // in each channel.
  const Row rows[] = {
      {0,  "0;0;0",       16,  30},
      {1,  "0;0;170",     19,  34},
      {2,  "0;170;0",     34,  32},
      {3,  "0;170;170",   37,  36},
      {4,  "170;0;0",     124, 31},
      {5,  "170;0;170",   127, 35},
      {6,  "170;85;0",    130, 33},
      {7,  "170;170;170", 248, 37},
      {8,  "85;85;85",    240, 90},
      {9,  "85;85;255",   63,  94},
      {10, "85;255;85",   83,  92},
      {11, "85;255;255",  87,  96},
      {12, "255;85;85",   203, 91},
      {13, "255;85;255",  207, 95},
      {14, "255;255;85",  227, 93},
      {15, "255;255;255", 231, 97},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ColorParameters(ColorMode::kTrueColor, r.color, false), std::string("38;2;") + r.trueColor) << r.color;
    EXPECT_EQ(ColorParameters(ColorMode::kTrueColor, r.color, true), std::string("48;2;") + r.trueColor) << r.color;
    EXPECT_EQ(ColorParameters(ColorMode::kNearest256, r.color, false), "38;5;" + std::to_string(r.nearest)) << r.color;
    EXPECT_EQ(ColorParameters(ColorMode::kNearest256, r.color, true), "48;5;" + std::to_string(r.nearest)) << r.color;
    EXPECT_EQ(ColorParameters(ColorMode::kPalette, r.color, false), std::to_string(r.palette)) << r.color;
    // The offset of 10 holds for the bright colours too: 90 becomes 100.
    EXPECT_EQ(ColorParameters(ColorMode::kPalette, r.color, true), std::to_string(r.palette + 10)) << r.color;
    // Eight colours: the bright ones fall back to their dark forms (bold is the caller's).
    EXPECT_EQ(ColorParameters(ColorMode::kEight, r.color, false), std::to_string(30 + (r.palette - 30) % 60)) << r.color;
    // No parameters at all, so the caller gets an empty string and has to cope with it.
    EXPECT_EQ(ColorParameters(ColorMode::kNone, r.color, false), "") << r.color;
  }
}

// Entries 16 to 231 are a cube, 16 + 36 * r + 6 * g + b with steps 0 to 5 that stand for 0, 95,
// 135, 175, 215 and 255. Entries 232 to 255 are greys, 8 + 10 * n. So 248 is n = 16, or 168, which
// is 0xA8.
TEST(TerminalColorsTest, TheCubeAndTheGreys) {
  EXPECT_EQ(Xterm256Color(16), (Rgb{0, 0, 0}));
  EXPECT_EQ(Xterm256Color(19), (Rgb{0, 0, 0xAF}));
  EXPECT_EQ(Xterm256Color(130), (Rgb{0xAF, 0x5F, 0}));
  EXPECT_EQ(Xterm256Color(231), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Xterm256Color(232), (Rgb{8, 8, 8}));
  EXPECT_EQ(Xterm256Color(248), (Rgb{0xA8, 0xA8, 0xA8}));
  EXPECT_EQ(Xterm256Color(255), (Rgb{0xEE, 0xEE, 0xEE}));
  // Never one of the user's sixteen.
  for (int c = 0; c < 16; ++c) EXPECT_GE(Nearest256(kVgaPalette[static_cast<size_t>(c)]), 16);
}

// The nearest entry is the one a search of all 240 finds (the lowest of equals).
TEST(TerminalColorsTest, TheNearestEntryOfAll) {
  auto searched = [](Rgb c) {
    int best = 16;
    // Negative means nothing has been measured yet, so entry 16 is taken whatever its distance.
    long bestDistance = -1;
    for (int i = 16; i < 256; ++i) {
      const Rgb e = Xterm256Color(i);
      const long dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
      // The weights must match the measure behind Nearest256, or the two would part ways on
      // colours that lie between entries.
      const long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
      // Strictly less, so that the lowest of several equally near entries stays.
      if (bestDistance < 0 || d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    return best;
  };
  // Steps of 15 land on both 0 and 255, giving 18 values a channel and 5832 colours in all.
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 15) {
        const Rgb c{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
        // ASSERT rather than EXPECT: the first mismatch ends the test instead of flooding the
        // output.
        ASSERT_EQ(Nearest256(c), searched(c)) << r << " " << g << " " << b;
      }
    }
  }
}

TEST(TerminalColorsTest, ModeFromWhatTheTerminalSays) {
  struct Case {
    const char* what;
    // In order: the number of colours, the direct colour flag, COLORTERM, the palette asked for,
    // and whether the terminal answered for colour 15 and for colour 255.
    ColorFacts facts;
    ColorMode mode;
    // Asking pays only where the other facts leave 8 colours or fewer. It doesn't depend on the
    // answers, so it stays true in the rows where they have already come.
    bool ask;
  };
  // The rows fix which fact wins. A request for the terminal's palette beats COLORTERM, and
  // COLORTERM beats the number of colours. 88 colours don't reach the fixed entries up to 255, so
  // such a terminal gets the palette numbers.
  const Case cases[] = {
      {"COLORTERM truecolor",          {256, false, "truecolor", "", false, false},  ColorMode::kTrueColor,  false},
      {"COLORTERM 24bit, 8 in terminfo", {8, false, "24bit", "", false, false},    ColorMode::kTrueColor,  false},
      {"terminfo RGB or Tc",           {256, true, "", "", false, false},           ColorMode::kTrueColor,  false},
      {"256 colours",                  {256, false, "", "", false, false},          ColorMode::kNearest256, false},
      {"88 colours (rxvt)",            {88, false, "", "", false, false},           ColorMode::kPalette,    false},
      {"16 colours",                   {16, false, "", "", false, false},           ColorMode::kPalette,    false},
      {"8, answers for 15 and 255",    {8, false, "", "", true, true},              ColorMode::kNearest256, true},
      {"8, answers for 15 only",       {8, false, "", "", true, false},             ColorMode::kPalette,    true},
      {"8, no answer",                 {8, false, "", "", false, false},            ColorMode::kEight,      true},
      {"none, no answer",              {-1, false, "", "", false, false},           ColorMode::kNone,       true},
      {"the terminal's palette asked", {256, false, "truecolor", "terminal", false, false}, ColorMode::kPalette, false},
      {"the palette asked, 8 colours", {8, false, "", "terminal", false, false},   ColorMode::kEight,      true},
      {"COLORTERM other",              {256, false, "yes", "", false, false},       ColorMode::kNearest256, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColorMode(c.facts), c.mode) << c.what;
    EXPECT_EQ(WorthAskingForColors(c.facts), c.ask) << c.what;
  }
}
// clang-format on

// WCAG 2 contrast ratio of two colours.
double Luminance(Rgb c) {
  // Undoes the sRGB curve, since the weights below apply to linear light. Near black the curve is
  // a straight line.
  auto channel = [](uint8_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(Rgb a, Rgb b) {
  // The 0.05 keeps black from giving a division by zero: white on black is 1.05 / 0.05 = 21, the
  // highest ratio there is.
  const double la = Luminance(a) + 0.05, lb = Luminance(b) + 0.05;
  // The lighter colour goes on top, so the order of the arguments doesn't matter.
  return la > lb ? la / lb : lb / la;
}

TEST(TerminalColorsTest, TheVgaPaletteIsTheDefault) {
  // An unknown name gives the default palette, not an error.
  for (const char* name : {"vga", "", "no-such-palette", "terminal"}) {
    const Palette palette = NamedPalette(name);
    EXPECT_EQ(palette.foregrounds, kVgaPalette) << name;
    EXPECT_EQ(palette.backgrounds, kVgaPalette) << name;
    EXPECT_TRUE(palette.pairs.empty()) << name;
  }
}

// What the screens draw, in the contrast palette: the text (tables, captions, frames) and the
// highlight against their backgrounds at 4.5:1 or more, the hot keys too, and the hot keys at
// 3:1 or more against the caption letters beside them; each colour shown exactly by a terminal
// of 256 colours.
TEST(TerminalColorsTest, TheContrastPaletteKeepsItsRatios) {
  const Palette p = NamedPalette("contrast");
  struct Pair {
    const char* what;
    int fg, bg;
  };
  const Pair text[] = {
      {"tables, captions, frames, status", 7, 0}, {"highlight", 0, 7},   {"hot key", 15, 0},
      {"hot key on the highlight", 15, 7},        {"error line", 0, 15},
  };
  for (const Pair& t : text) {
    // The foreground is asked for together with its background, so colour 15 may differ between
    // black and the highlight.
    EXPECT_GE(Contrast(p.Foreground(t.fg, t.bg), p.Background(t.bg)), 4.5) << t.what;
  }
  // Two foregrounds are compared here, since these letters stand side by side on the same
  // background.
  EXPECT_GE(Contrast(p.Foreground(15, 0), p.Foreground(7, 0)), 3.0) << "hot key to caption";
  EXPECT_GE(Contrast(p.Foreground(15, 7), p.Foreground(0, 7)), 3.0) << "on the highlight";
  for (const Pair& t : text) {
    for (const Rgb c : {p.Foreground(t.fg, t.bg), p.Background(t.bg)}) {
      // A colour that is its own nearest entry is shown unchanged with 256 colours; any other
      // would be shifted, and the ratios checked above would no longer describe the screen.
      EXPECT_EQ(Xterm256Color(Nearest256(c)), c) << t.what;
    }
  }
}

TEST(TerminalColorsTest, APaletteColourInEachMode) {
  // Cube steps 1, 2 and 5, so its entry is 16 + 36 + 12 + 5 = 69.
  const Rgb blue{0x5F, 0x87, 0xFF};
  EXPECT_EQ(ColorParameters(ColorMode::kTrueColor, blue, false), "38;2;95;135;255");
  EXPECT_EQ(ColorParameters(ColorMode::kNearest256, blue, true), "48;5;69");
  EXPECT_EQ(ColorParameters(ColorMode::kPalette, blue, false), "94");  // light blue
  EXPECT_EQ(ColorParameters(ColorMode::kEight, blue, false), "34");
}

}  // namespace
}  // namespace sw7240
