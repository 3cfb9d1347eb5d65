#include "platform/printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sw7240 {
namespace {

namespace fs = std::filesystem;

struct StateCase {
  bool found;
  int state;
  const char* reasons;
  bool accepting;
  int error;
};

TEST(CupsStateError, MapsDestinationStateToPrinterErrors) {
  const StateCase cases[] = {
      {false, 3, "", true, 68},                                  // no such destination
      {true, 3, "none", true, 0},                                // idle
      {true, 4, "", true, 0},                                    // processing
      {true, 3, "offline-report", true, 0},                      // spooler retries
      {true, 3, "toner-low-report,media-low-warning", true, 0},  // informative only
      {true, 3, "media-empty-warning", true, 0},
      {true, 5, "paused", true, 25},  // stopped by the operator
      {true, 3, "none", false, 25},   // rejecting jobs
      {true, 3, "media-jam-error", true, 25},
      {true, 3, "door-open", true, 25},  // no suffix is an error
      {true, 4, "media-empty-error", true, 27},
      {true, 3, "media-needed", true, 27},
      {true, 5, "paused,media-empty-warning", true, 27},  // stopped for want of paper
      {true, 5, "timed-out-error", true, 24},
      {true, 5, "offline-report,paused", true, 24},
      {true, 5, "media-empty-error, offline-report", true, 27},
      {true, 3, "cups-waiting-for-job-completed", true, 0},
  };
  for (const StateCase& c : cases) {
    EXPECT_EQ(CupsStateError(c.found, c.state, c.reasons, c.accepting), c.error)
        << "state " << c.state << " reasons \"" << c.reasons << "\" accepting " << c.accepting;
  }
}

class FilePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sw7240_printer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(FilePrinterTest, EachPrintIsAppendedWithCrLf) {
  const fs::path out = dir_ / "printer.txt";
  auto printer = MakePrinterFor(out.c_str());
  for (const char* text : {"first", "second"}) {
    ASSERT_EQ(printer->Begin(), 0);
    ASSERT_EQ(printer->WriteLine(text), 0);
    ASSERT_EQ(printer->WriteLine("\xB3x"), 0);
    ASSERT_EQ(printer->End(true), 0);
  }
  EXPECT_EQ(Contents(out), "first\r\n│x\r\nsecond\r\n│x\r\n");
}

TEST_F(FilePrinterTest, FailuresGiveErrorNumbers) {
  EXPECT_EQ(MakeFilePrinter((dir_ / "missing" / "out.txt").string())->Begin(), 76);
  EXPECT_EQ(MakeFilePrinter(dir_.string())->Begin(), 75);
  // A printer device that is not there is never created as a file.
  EXPECT_EQ(MakeFilePrinter("/dev/sw7240-no-such-printer")->Begin(), 68);
  EXPECT_FALSE(fs::exists("/dev/sw7240-no-such-printer"));
  // A device that takes no data because it is full reads as a printer out of paper.
  if (access("/dev/full", W_OK) == 0) {
    auto full = MakeFilePrinter("/dev/full");
    ASSERT_EQ(full->Begin(), 0);
    EXPECT_EQ(full->WriteLine("line"), 27);
    full->End(false);
  }
}

TEST(PrinterChoice, SettingChoosesTheBackEnd) {
  // A path prints to that file; anything else goes to CUPS, which has no such queue here.
  const fs::path out = fs::temp_directory_path() / ("sw7240_choice_" + std::to_string(::getpid()));
  auto file = MakePrinterFor(out.c_str());
  ASSERT_EQ(file->Begin(), 0);
  file->End(true);
  EXPECT_TRUE(fs::exists(out));
  fs::remove(out);
  auto named = MakePrinterFor("sw7240-no-such-queue");
  EXPECT_EQ(named->Begin(), 68);
}

}  // namespace
}  // namespace sw7240
