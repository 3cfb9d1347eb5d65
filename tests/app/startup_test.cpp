// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/keys.h"
#include "support/fakes.h"
#include "ui/cells.h"

namespace sw7240 {
namespace {

TEST(CommandLineTest, StartFileAndCurrentName) {
  struct Case {
    std::vector<std::string> words;
    const char* file;
    bool names;
  };
  // A switch counts even in the middle of a word, as "x/EURy" shows, and it beats a file name.
  // With two switches the position does not decide: /EUR wins over an earlier /UK, and /USA wins
  // over a later /UK. The two long rows mark the limit: a switch as the ninth word is seen, as the
  // tenth it is ignored and "a" becomes the file.
  const Case cases[] = {
      {{}, "", false},
      {{"/eur"}, "K830EUR.INI", false},
      {{"boat", "/UK"}, "K830UK.INI", false},
      {{"x/EURy"}, "K830EUR.INI", false},
      {{"/UK", "/EUR"}, "K830EUR.INI", false},
      {{"/usa", "/uk"}, "K830USA.INI", false},
      {{"boat"}, "BOAT.QLX", true},
      {{"boat.dat"}, "BOAT.DAT", true},
      {{"my.dir\\boat"}, "MY.DIR\\BOAT.QLX", true},
      {{"my.dir/boat"}, "MY.DIR/BOAT.QLX", true},
      {{"c:boat"}, "C:BOAT.QLX", true},
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "/EUR"}, "A.QLX", true},
      {{"a", "b", "c", "d", "e", "f", "g", "h", "/EUR"}, "K830EUR.INI", false},
  };
  for (const Case& c : cases) {
    const StartFile start = InterpretCommandLine(DosCommandLine(c.words));
    EXPECT_EQ(start.file, c.file) << DosCommandLine(c.words);
    EXPECT_EQ(start.namesCurrentFile, c.names) << DosCommandLine(c.words);
  }
}

TEST(CommandLineTest, OnlyLettersAreUpperCased) {
  // Byte E4 lies outside a-z and must come through unchanged.
  EXPECT_EQ(DosCommandLine({"bo\xe4t", "-x"}), "BO\xe4T -X");
}

TEST(CommandLineTest, RunsOfBlanksSeparateOnce) {
  EXPECT_EQ(InterpretCommandLine("   BOAT    /UK  ").file, "K830UK.INI");
  EXPECT_EQ(InterpretCommandLine("  BOAT  ").file, "BOAT.QLX");
}

TEST(CalibrationTest, EndsOnAFakeClock) {
  test::FakeClock clock(1000.25, 0.01);
  const int64_t loops = MeasureDelayLoops(clock);
  EXPECT_GT(loops, 50);
  EXPECT_LT(loops, 160);
}

TEST(CalibrationTest, EndsWhenTheClockPassesMidnight) {
  // This start is 0.3 seconds before the clock falls from 86400 back to 0. A measurement that did
  // not allow for the fall would see time run backwards.
  test::FakeClock clock(86399.7, 0.01);
  EXPECT_LT(MeasureDelayLoops(clock), 200);
}

// The time of day as a machine reads it: a million readings a second, on a clock that
// wraps at midnight and, in the coarse case, moves only in steps.
class ReadingClock final : public Clock {
 public:
  ReadingClock(double start, double resolution) : now_(start), resolution_(resolution) {}
  double TimeOfDaySeconds() override {
    ++readings;
    // Time moves before it is reported, so the first reading is already one microsecond past the
    // start. From 86399.999 the clock wraps after about 1000 readings.
    now_ = std::fmod(now_ + 1e-6, 86400.0);
    // With steps of 1/18 second, some 55,000 readings in a row return the same value.
    return resolution_ > 0 ? std::floor(now_ / resolution_) * resolution_ : now_;
  }
  int64_t MonotonicMilliseconds() override { return 0; }
  void SleepMilliseconds(int64_t) override {}
  int64_t UnixSeconds() override { return 0; }
  int64_t readings = 0;

 private:
  double now_;
  double resolution_;
};

TEST(CalibrationTest, ScalesAShortSampleToASecond) {
  struct Case {
    const char* what;
    double start, resolution;
    double low, high;
    // Proves that the sample is short: 10,000 readings are 0.01 seconds on this clock and 200,000
    // are 0.2, while waiting a full second would take a million.
    int64_t maxReadings;
  };
  const Case cases[] = {
      {"fine clock", 1000.25, 0, 0.99e6, 1.01e6, 10000},
      {"across midnight", 86399.999, 0, 0.99e6, 1.01e6, 10000},
      // A clock of 1/18 second is read until it has moved once.
      {"coarse clock", 1000.0, 1.0 / 18, 0.5e6, 1.5e6, 200000},
  };
  for (const Case& c : cases) {
    ReadingClock clock(c.start, c.resolution);
    const auto loops = static_cast<double>(MeasureDelayLoops(clock));
    EXPECT_GT(loops, c.low) << c.what;
    EXPECT_LT(loops, c.high) << c.what;
    EXPECT_LE(clock.readings, c.maxReadings) << c.what;
  }
}

TEST(StartUpTest, NoCommandLine) {
  test::Harness h;
  StartUp(h.state, "");
  EXPECT_EQ(h.state.image.Size(), 464);
  // The length is given because a plain literal would end at its first zero byte.
  EXPECT_EQ(h.state.image.Raw(), std::string(464, '\0'));
  EXPECT_EQ(h.state.currentFileName, "NONAME.QLX");
  EXPECT_EQ(h.state.menuPath, "61");
  EXPECT_EQ(test::Row(h.state, 25, 1, 10), "NONAME.QLX");
  EXPECT_EQ(test::Row(h.state, 25, 59, 78), "SW-7240(FOR MR-K830)");
  EXPECT_TRUE(h.state.colorDisplay);
  EXPECT_FALSE(h.state.screen.CursorVisible());
  EXPECT_EQ(h.state.channelLabels.size(), 1032u);
}

TEST(StartUpTest, TerminalWithoutBrightBackgroundsGivesMonochrome) {
  test::Harness h(false);
  StartUp(h.state, "");
  EXPECT_FALSE(h.state.colorDisplay);
  // Falling back to monochrome must not leave an error behind.
  EXPECT_EQ(h.state.lastError, 0);
}

// The terminal's answer that it shows colour came after the first table was drawn in plain
// frames: before the first key the table is drawn again in colour; after it, the program keeps
// what it chose.
TEST(StartUpTest, ALateAnswerBeforeTheFirstKeyDrawsTheTableAgainInColour) {
  for (const bool beforeTheFirstKey : {true, false}) {
    test::Harness h(false);
    if (beforeTheFirstKey) {
      h.terminal.AnswerLate(true);
      h.terminal.Script({FunctionKey(10)});
    } else {
      h.terminal.Script({FunctionKey(10)});
      h.terminal.AnswerLate(true);
    }
    h.terminal.Script({std::string(KeyCtrlC)});
    EXPECT_EQ(RunProgram(h.state, ""), 0);
    EXPECT_EQ(h.state.colorDisplay, beforeTheFirstKey);
    // The table's top left corner: a box-drawing character in colour, else "+".
    EXPECT_EQ(h.state.screen.CellChar(4, 2), beforeTheFirstKey ? 0xC9 : '+') << beforeTheFirstKey;
    // The current cell is highlighted again.
    const DrawingColour current = SplitAttribute(h.state.screen.CellAttribute(8, 10));
    EXPECT_EQ(current.background, 7) << beforeTheFirstKey;
  }
}

}  // namespace
}  // namespace sw7240
