// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_current.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/definition_data.h"
#include "core/status.h"
#include "platform/printer.h"
#include "radio/memory_image.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "tables/screen_def.h"
#include "tables/table_view.h"

namespace sw7240 {
namespace {

std::string Line80(std::string s) {
  s.resize(80, ' ');
  return s;
}

// Five entries in screenLines give four printed rows: entry 0 is not printed, and the closing
// empty line brings the printed count back to five.
class PrintCurrentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.state.platform.printer = &printer;
    // The literals are split because a hex escape takes every hex digit that follows: \xBA
    // directly before AB would be read as one oversized character.
    h.state.screenLines = {"", Line80("\xC9\xCD\xCD\xCB\xCD\xD1\xCD\xBB"),
                           Line80("\xBA"
                                  "AB\xB3"
                                  "c \xBA  x"),
                           Line80(""), Line80("\xC8\xCD\xCD\xCA\xCD\xCF\xCD\xBC")};
  }
  test::Harness h;
  test::FakePrinter printer;
};

TEST_F(PrintCurrentTest, EveryLineWithPlainFramesThenAnEmptyLine) {
  EXPECT_EQ(PrintCurrent(h.state), 0);
  EXPECT_EQ(printer.lines,
            (std::vector<std::string>{"+--+-+-+", "|AB|c |  x", "", "+--+-+-+", ""}));
  EXPECT_EQ(printer.jobs, 1);
  EXPECT_EQ(h.state.screenLines[2], Line80("\xBA"
                                           "AB\xB3"
                                           "c \xBA  x"));  // left as it was
}

// A failure at line n leaves n - 1 lines recorded: an error at 3 leaves 2, and one at 5 hits the
// closing empty line after all four rows.
TEST_F(PrintCurrentTest, FirstErrorStopsPrinting) {
  struct Case {
    int failAt;  // 0: when the job starts
    int error;
    size_t printed;
  };
  const Case cases[] = {{0, 68, 0}, {1, 27, 0}, {3, 24, 2}, {5, 25, 4}};
  for (const Case& c : cases) {
    test::FakePrinter failing;
    failing.FailAt(c.failAt, c.error);
    h.state.platform.printer = &failing;
    // Matches none of the expected codes, so a lastError that PrintCurrent left alone would show.
    h.state.lastError = 99;
    EXPECT_EQ(PrintCurrent(h.state), c.error) << "line " << c.failAt;
    EXPECT_EQ(h.state.lastError, c.error);
    EXPECT_EQ(failing.lines.size(), c.printed) << "line " << c.failAt;
  }
  h.state.platform.printer = nullptr;
  EXPECT_EQ(PrintCurrent(h.state), 68);
}

// What the printer says beyond the error number is on the status line with it, once; a line
// for the user waits for the terminal to be given back.
TEST_F(PrintCurrentTest, TheErrorsDetailAndNotice) {
  printer.FailAt(0, 24);
  printer.detail = "job PDF-12 left on the queue";
  printer.notice = "printing to CUPS needs the Debian package libcups2 (...)";
  ReadErrorTexts(h.state);
  h.state.menuPath = "6140";
  EXPECT_EQ(PrintCurrent(h.state), 24);
  ShowStatus(h.state, "BOAT.QLX");
  EXPECT_EQ(test::Row(h.state, 25, 1, 51), "ERROR: Device timeout; job PDF-12 left on the queue");
  ShowStatus(h.state, "BOAT.QLX");
  EXPECT_EQ(test::Row(h.state, 25, 1, 10), "BOAT.QLX  ");
  EXPECT_EQ(h.state.notices, std::vector<std::string>{printer.notice});
}

TEST_F(PrintCurrentTest, AppendedToAFileByteForByte) {
  test::TempDir tmp;
  auto file = MakePrinterFor((tmp / "out.txt").c_str());
  // The state takes only the raw pointer, so file has to stay alive through both prints.
  h.state.platform.printer = file.get();
  ASSERT_EQ(PrintCurrent(h.state), 0);
  ASSERT_EQ(PrintCurrent(h.state), 0);
  const std::string once = "+--+-+-+\r\n|AB|c |  x\r\n\r\n+--+-+-+\r\n\r\n";
  EXPECT_EQ(tmp.Read("out.txt"), once + once);
}

TEST_F(PrintCurrentTest, TitledWithTheFileAndTheScreen) {
  h.state.currentFileName = "A:\\Sub\\boat.qlx";
  h.state.screenLines[1] = Line80("\xC9[INT CHANNEL]\xCD\xCD\xBB");
  printer.during = [&] { EXPECT_EQ(test::Row(h.state, 25, 1, 11), "Printing..."); };
  ASSERT_EQ(PrintCurrent(h.state), 0);
  h.state.currentFileName = "NONAME.QLX";
  h.state.screenLines[1] = Line80("\xC9\xCD\xBB");  // no title in the frame
  ASSERT_EQ(PrintCurrent(h.state), 0);
  // Names in UTF-8 as the status line shows them: a Latin-1 byte as the code page 437 glyph
  // it is shown as, a code page 437 letter as itself, upper case only where the line has it.
  h.state.currentFileName = "caf\xE9.qlx";
  ASSERT_EQ(PrintCurrent(h.state), 0);
  h.state.currentFileName = "caf\x82\x01.qlx";
  ASSERT_EQ(PrintCurrent(h.state), 0);
  EXPECT_EQ(printer.titles, (std::vector<std::string>{"BOAT.QLX - INT CHANNEL", "NONAME.QLX",
                                                      "CAFΘ.QLX", "CAFé☺.QLX"}));
}

// A printer that takes nothing: the print waits for it up to the bound, and the keys typed
// meanwhile are taken there, so that none acts after the print.
TEST_F(PrintCurrentTest, KeysDuringAStalledPrint) {
  struct Case {
    const char* key;  // typed while the printer stalls; "" none
    int result;
    bool ends;  // the program ends
  };
  // Ctrl+Z gives the print up as Esc does, then stops the job: a job stopped mid-print would
  // outlast the server's patience and leave its half on the queue.
  const Case cases[] = {
      {"", 24, false}, {"x", 24, false}, {"\x1B", 0, false}, {"\x1A", 0, false}, {"\x03", 0, true}};
  for (const Case& c : cases) {
    test::Harness run;
    test::FakePrinter stalling;
    stalling.StallAt(3);
    run.state.platform.printer = &stalling;
    run.state.screenLines = h.state.screenLines;
    if (*c.key != '\0') run.terminal.TypeAhead(c.key);
    const int64_t start = run.clock.MonotonicMilliseconds();
    if (c.ends) {
      EXPECT_THROW(PrintCurrent(run.state), EndProgram) << c.key;
    } else {
      EXPECT_EQ(PrintCurrent(run.state), c.result) << c.key;
      EXPECT_EQ(run.state.lastError, c.result);
    }
    EXPECT_EQ(stalling.lines.size(), 2u) << c.key;
    const bool givenUp = *c.key == '\x1B' || *c.key == '\x1A';
    EXPECT_EQ(stalling.stops, givenUp || c.ends ? 1 : 0) << c.key;
    EXPECT_EQ(run.terminal.events,
              *c.key == '\x1A' ? std::vector<std::string>{"stop job"} : std::vector<std::string>{})
        << c.key;
    EXPECT_FALSE(run.terminal.ReadKey(0).has_value()) << c.key << " was left for afterwards";
    const int64_t waited = run.clock.MonotonicMilliseconds() - start;
    if (c.result == 24) {
      EXPECT_GE(waited, kPrinterTimeoutMs);
    } else {
      EXPECT_LT(waited, 100);
    }
  }
}

// Every print is sized for the longest and widest table, so that each fits one page alike.
TEST_F(PrintCurrentTest, SizedForTheLongestTable) {
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, h.state.image);
  LoadTableScreens(h.state);
  size_t longest = 0;
  size_t widest = 0;
  for (int code = 61; code <= 69; ++code) {
    BuildScreenLines(h.state, code);
    FillScreenLines(h.state, code);
    ASSERT_EQ(PrintCurrent(h.state), 0);
    longest = std::max(longest, h.state.screenLines.size());  // its lines and the empty one
    for (const std::string& line : h.state.screenLines) {
      // A row of blanks alone gives npos, and adding 1 wraps that to 0, so it does not count
      // toward the width.
      widest = std::max(widest, ToAsciiFrame(line).find_last_not_of(' ') + 1);
    }
  }
  ASSERT_EQ(printer.pageSizes.size(), 9u);
  for (const auto& size : printer.pageSizes) {
    EXPECT_EQ(size, std::make_pair(static_cast<int>(longest), static_cast<int>(widest)));
  }
  EXPECT_EQ(longest, 68u);  // the PRIVATE channel tables
}

// The whole of a stored table, also its rows out of view, as plain 80-column text.
TEST_F(PrintCurrentTest, StoredTablesPrintWhole) {
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, h.state.image);
  LoadTableScreens(h.state);
  for (int code : {61, 63, 69}) {
    BuildScreenLines(h.state, code);
    FillScreenLines(h.state, code);
    test::FakePrinter lines;
    h.state.platform.printer = &lines;
    ASSERT_EQ(PrintCurrent(h.state), 0);
    ASSERT_EQ(lines.lines.size(), h.state.screenLines.size()) << code;
    EXPECT_EQ(lines.lines.back(), "");
    for (const std::string& line : lines.lines) {
      EXPECT_LE(line.size(), 80u);
      EXPECT_TRUE(line.empty() || line.back() != ' ');
      // A frame byte left unconverted fails on either kind of char: negative and below ' ' when
      // signed, above '~' when unsigned.
      for (char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << code << ": " << line;
    }
  }
}

}  // namespace
}  // namespace sw7240
