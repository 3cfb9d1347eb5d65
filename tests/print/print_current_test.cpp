#include "print/print_current.h"

#include <gtest/gtest.h>

#include "base/definition_data.h"
#include "platform/printer.h"
#include "radio/memory_image.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "tables/table_view.h"

namespace sw7240 {
namespace {

std::string Line80(std::string s) {
  s.resize(80, ' ');
  return s;
}

class PrintCurrentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.state.platform.printer = &printer;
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
  EXPECT_EQ(printer.ended, std::vector<bool>{true});
  EXPECT_EQ(h.state.screenLines[2], Line80("\xBA"
                                           "AB\xB3"
                                           "c \xBA  x"));  // left as it was
}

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
    h.state.lastError = 99;
    EXPECT_EQ(PrintCurrent(h.state), c.error) << "line " << c.failAt;
    EXPECT_EQ(h.state.lastError, c.error);
    EXPECT_EQ(failing.lines.size(), c.printed) << "line " << c.failAt;
    EXPECT_EQ(failing.ended, c.failAt == 0 ? std::vector<bool>{} : std::vector<bool>{false});
  }
  h.state.platform.printer = nullptr;
  EXPECT_EQ(PrintCurrent(h.state), 68);
}

TEST_F(PrintCurrentTest, AppendedToAFileByteForByte) {
  test::TempDir tmp;
  auto file = MakePrinterFor((tmp / "out.txt").c_str());
  h.state.platform.printer = file.get();
  ASSERT_EQ(PrintCurrent(h.state), 0);
  ASSERT_EQ(PrintCurrent(h.state), 0);
  const std::string once = "+--+-+-+\r\n|AB|c |  x\r\n\r\n+--+-+-+\r\n\r\n";
  EXPECT_EQ(tmp.Read("out.txt"), once + once);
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
      for (char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << code << ": " << line;
    }
  }
}

}  // namespace
}  // namespace sw7240
