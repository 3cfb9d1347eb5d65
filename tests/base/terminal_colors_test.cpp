// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/terminal_colors.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

// Each DOS colour as the three kinds of colour terminal are told it, foreground and background.
// clang-format off
TEST(TerminalColorsTest, EachColourInEachMode) {
  struct Row {
    int color;
    const char* trueColor;  // the VGA colour exactly
    int nearest;            // of the fixed entries 16-255
    int palette;            // ANSI foreground number; the background is 10 more
  };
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
    EXPECT_EQ(ColorParameters(ColorMode::kPalette, r.color, true), std::to_string(r.palette + 10)) << r.color;
    // Eight colours: the bright ones fall back to their dark forms (bold is the caller's).
    EXPECT_EQ(ColorParameters(ColorMode::kEight, r.color, false), std::to_string(30 + (r.palette - 30) % 60)) << r.color;
    EXPECT_EQ(ColorParameters(ColorMode::kNone, r.color, false), "") << r.color;
  }
}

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

TEST(TerminalColorsTest, ModeFromWhatTheTerminalSays) {
  struct Case {
    const char* what;
    ColorFacts facts;
    ColorMode mode;
    bool ask;
  };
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

}  // namespace
}  // namespace sw7240
