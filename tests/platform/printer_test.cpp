// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fakes.h"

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
      {true, 5, "paused", true, 0},  // paused by the operator: the queue holds the job
      {true, 5, "none", true, 0},
      {true, 5, "paused,media-empty-warning", true, 0},
      {true, 5, "timed-out-error", true, 0},  // the spooler retries once it runs again
      {true, 5, "offline-report,paused", true, 0},
      {true, 3, "none", false, 25},  // rejecting jobs
      {true, 5, "paused", false, 25},
      {true, 3, "media-jam-error", true, 25},
      {true, 3, "door-open", true, 25},  // no suffix is an error
      {true, 4, "media-empty-error", true, 27},
      {true, 3, "media-needed", true, 27},
      {true, 5, "media-empty-error, offline-report", true, 27},
      {true, 3, "media-empty-error", false, 27},
      {true, 3, "cups-waiting-for-job-completed", true, 0},
  };
  for (const StateCase& c : cases) {
    EXPECT_EQ(CupsStateError(c.found, c.state, c.reasons, c.accepting), c.error)
        << "state " << c.state << " reasons \"" << c.reasons << "\" accepting " << c.accepting;
  }
}

// Only a queue without a driver is raw; a driver that takes text but neither PDF nor
// PostScript (the Generic Text-Only one) prints text as it comes; every other renders it.
TEST(KindOfQueue, FromTheQueuesModelAndFormats) {
  using F = std::vector<std::string>;
  const F text = {"application/octet-stream", "application/vnd.cups-raw", "text/plain"};
  const F pdf = {"application/pdf", "application/postscript", "text/plain"};
  EXPECT_EQ(KindOfQueue("Local Raw Printer", pdf), QueueKind::kRaw);
  EXPECT_EQ(KindOfQueue("Generic Text-Only Printer", text), QueueKind::kTextOnly);
  EXPECT_EQ(KindOfQueue("Some Line Printer", text), QueueKind::kTextOnly);
  EXPECT_EQ(KindOfQueue("Test PDF", pdf), QueueKind::kRendered);
  EXPECT_EQ(KindOfQueue("PostScript", {"application/postscript", "text/plain"}),
            QueueKind::kRendered);
  EXPECT_EQ(KindOfQueue("", {}), QueueKind::kRendered);  // a queue that says nothing
}

// Sheets in points: A4 and Letter with the margins of a typical PDF queue (0.25 inch at the
// sides, 0.5 inch at top and bottom) and of a printer that keeps an inch free all round.
TEST(PitchToFit, LongestTableOnOnePage) {
  struct Case {
    const char* sheet;
    PrintableArea area;
    int lines;
    int columns;
    double lpi;
    double cpi;
  };
  const Case cases[] = {
      {"A4", {595 - 36, 842 - 72}, 68, 70, 6.5, 0},      // 10.7 in: 69.5 lines at 6.5
      {"Letter", {612 - 36, 792 - 72}, 68, 70, 7, 0},    // 10 in: 6.8 per inch needed
      {"Letter", {612 - 36, 792 - 72}, 59, 70, 0, 0},    // fits at the default 6
      {"Letter", {612 - 36, 792 - 72}, 60, 70, 6.5, 0},  // exactly 60 is too tight to trust
      {"A4 wide margins", {595 - 144, 842 - 144}, 68, 70, 7.5, 11.5},
      {"unknown", {0, 0}, 68, 70, 7, 0},  // the smaller of A4 and Letter
      {"unknown", {0, 0}, 68, 80, 7, 10.5},
  };
  for (const Case& c : cases) {
    const TextPitch pitch = PitchToFit(c.area, c.lines, c.columns);
    EXPECT_EQ(pitch.linesPerInch, c.lpi) << c.sheet << " " << c.lines << " lines";
    EXPECT_EQ(pitch.charactersPerInch, c.cpi) << c.sheet << " " << c.columns << " columns";
    const double height = c.area.height > 0 ? c.area.height : 720;
    const double lpi = pitch.linesPerInch > 0 ? pitch.linesPerInch : 6;
    EXPECT_GE(static_cast<int>(height / 72.0 * lpi), c.lines) << c.sheet;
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

PrintJob Job(std::vector<std::string> lines) {
  PrintJob job;
  job.lines = std::move(lines);
  return job;
}

TEST_F(FilePrinterTest, EachPrintIsAppendedWithCrLf) {
  const fs::path out = dir_ / "printer.txt";
  auto printer = MakePrinterFor(out.c_str());
  test::TestPrinterWait wait;
  for (const char* text : {"first", "second"}) {
    ASSERT_EQ(printer->Print(Job({text, "\xB3x"}), wait).error, 0);
  }
  EXPECT_EQ(Contents(out), "first\r\n│x\r\nsecond\r\n│x\r\n");
  EXPECT_EQ(wait.waits, 0);
}

TEST_F(FilePrinterTest, FailuresGiveErrorNumbers) {
  test::TestPrinterWait wait;
  const PrintJob job = Job({"line"});
  EXPECT_EQ(MakeFilePrinter((dir_ / "missing" / "out.txt").string())->Print(job, wait).error, 76);
  EXPECT_EQ(MakeFilePrinter(dir_.string())->Print(job, wait).error, 75);
  // A printer device that is not there is never created as a file.
  EXPECT_EQ(MakeFilePrinter("/dev/sw7240-no-such-printer")->Print(job, wait).error, 68);
  EXPECT_FALSE(fs::exists("/dev/sw7240-no-such-printer"));
  // A device that takes no data because it is full reads as a printer out of paper.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(MakeFilePrinter("/dev/full")->Print(job, wait).error, 27);
  }
  // A FIFO that nobody reads is a device that is not there.
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(MakeFilePrinter(fifo.string())->Print(job, wait).error, 68);
}

// A reader that does not read: the job waits on the descriptor up to the bound, or until the
// user stops it, and what the pipe took stays written.
TEST_F(FilePrinterTest, ADeviceThatTakesNothingWaitsUpToTheBound) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const PrintJob job = Job(std::vector<std::string>(4000, std::string(79, 'x')));  // > the pipe
  auto printer = MakeFilePrinter(fifo.string());

  test::TestPrinterWait bounded(1000);
  EXPECT_EQ(printer->Print(job, bounded).error, 24);
  EXPECT_GE(bounded.waits, 10);
  EXPECT_GE(bounded.Now(), kPrinterTimeoutMs);

  char drain[65536];
  while (::read(reader, drain, sizeof drain) > 0) {
  }
  test::TestPrinterWait stopped(0, 1);
  EXPECT_EQ(printer->Print(job, stopped).error, 0);
  EXPECT_EQ(stopped.waits, 1);
  ::close(reader);
}

TEST(PrinterChoice, SettingChoosesTheBackEnd) {
  // A path prints to that file; anything else goes to CUPS, which has no such queue here.
  const fs::path out = fs::temp_directory_path() / ("sw7240_choice_" + std::to_string(::getpid()));
  test::TestPrinterWait wait;
  ASSERT_EQ(MakePrinterFor(out.c_str())->Print(Job({}), wait).error, 0);
  EXPECT_TRUE(fs::exists(out));
  fs::remove(out);
  EXPECT_EQ(MakePrinterFor("sw7240-no-such-queue")->Print(Job({"x"}), wait).error, 68);
}

}  // namespace
}  // namespace sw7240
