// SPDX-License-Identifier: GPL-3.0-or-later
// The CUPS back end against a cupsd of the test's own: a private socket and configuration,
// and a backend script that appends each job to a file named after its queue.
#include <gtest/gtest.h>

#ifdef SW7240_HAVE_CUPS
#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/printer.h"
#include "support/fakes.h"
#include "support/optional.h"

namespace sw7240 {
namespace {

namespace fs = std::filesystem;

std::string CupsConfig(const char* option) {
  std::string command = std::string("cups-config ") + option + " 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return {};
  char buffer[512] = {};
  std::string out = std::fgets(buffer, sizeof buffer, p) != nullptr ? buffer : "";
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

fs::path FindCupsd() {
  for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/sbin"}) {
    const fs::path p = fs::path(dir) / "cupsd";
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CupsPrinterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path cupsd = FindCupsd();
    const std::string serverBin = CupsConfig("--serverbin");
    const std::string dataDir = CupsConfig("--datadir");
    if (cupsd.empty() || serverBin.empty() ||
        !fs::exists(fs::path(serverBin) / "daemon" / "cups-exec")) {
      missing_ = "needs cupsd and cups-exec (cups-daemon)";
      return;
    }

    dir_ = fs::temp_directory_path() / ("sw7240_cupsd_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* sub : {"conf", "bin/backend", "bin/daemon", "bin/filter", "spool", "tmp",
                            "cache", "state", "log", "out"}) {
      fs::create_directories(dir_ / sub);
    }
    fs::permissions(dir_ / "spool", fs::perms::owner_all);
    fs::create_symlink(fs::path(serverBin) / "daemon" / "cups-exec", dir_ / "bin/daemon/cups-exec");
    const fs::path backend = dir_ / "bin/backend/capture";
    Write(backend,
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"capture\"'; exit 0; }\n"
          "cat ${6:--} >> \"" +
              (dir_ / "out").string() + "/${DEVICE_URI##*/}\"\n");
    // cupsd runs a backend that only its owner may use as that owner.
    fs::permissions(backend, fs::perms::owner_all);
    socket_ = (dir_ / "sock").string();
    Write(dir_ / "conf/cupsd.conf",
          "Listen " + socket_ +
              "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType Basic\n"
              // The scheduler takes a user's credentials only for a place it has rules for.
              "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
              "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n"
              // As Debian's own policy: the owner of a job must say who they are to give
              // it its document or cancel it.
              "<Policy owner>\n<Limit Send-Document Cancel-Job>\nAuthType Default\n"
              "Require user @OWNER @SYSTEM\nOrder deny,allow\n</Limit>\n"
              "<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    const fs::path& d = dir_;
    Write(dir_ / "conf/cups-files.conf",
          "ServerRoot " + (d / "conf").string() + "\nServerBin " + (d / "bin").string() +
              "\nRequestRoot " + (d / "spool").string() + "\nTempDir " + (d / "tmp").string() +
              "\nCacheDir " + (d / "cache").string() + "\nStateDir " + (d / "state").string() +
              "\nDataDir " + dataDir + "\nAccessLog " + (d / "log/access_log").string() +
              "\nErrorLog " + (d / "log/error_log").string() + "\nPageLog " +
              (d / "log/page_log").string() + "\nPrintcap " + (d / "printcap").string() + "\n");
    Write(
        dir_ / "conf/printers.conf",
        "<DefaultPrinter ready>\nState Idle\nAccepting Yes\nDeviceURI "
        "capture:/ready\n</DefaultPrinter>\n"
        "<Printer other>\nState Idle\nAccepting Yes\nDeviceURI capture:/other\n</Printer>\n"
        "<Printer stopped>\nState Stopped\nAccepting Yes\nDeviceURI capture:/stopped\n</Printer>\n"
        "<Printer rejecting>\nState Idle\nAccepting No\nDeviceURI capture:/rejecting\n</Printer>\n"
        "<Printer nopaper>\nState Idle\nReason media-empty-error\nAccepting Yes\nDeviceURI "
        "capture:/nopaper\n"
        "</Printer>\n"
        "<Printer paused>\nState Stopped\nReason paused\nAccepting Yes\nDeviceURI "
        "capture:/paused\n</Printer>\n"
        "<Printer guarded>\nState Idle\nAccepting Yes\nOpPolicy owner\nDeviceURI "
        "capture:/guarded\n</Printer>\n");

    // The user's lpoptions live under HOME, read from here on by libcups.
    fs::create_directories(dir_ / "home/.cups");
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string conf = (dir_ / "conf/cupsd.conf").string();
      const std::string files = (dir_ / "conf/cups-files.conf").string();
      ::execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once the scheduler answers with its queues: the socket shows up before it takes
    // requests, and a busy machine leaves a gap between the two.
    cupsSetServer(socket_.c_str());
    for (int i = 0; i < 400 && !Answers(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }

  static bool Answers() {
    if (!fs::exists(socket_)) return false;
    http_t* http =
        httpConnect2(socket_.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 500, nullptr);
    if (http == nullptr) return false;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/printers/paused");
    ipp_t* response = cupsDoRequest(http, request, "/");
    const bool answered = response != nullptr && ippGetStatusCode(response) == IPP_STATUS_OK;
    ippDelete(response);
    httpClose(http);
    return answered;
  }

  static void TearDownTestSuite() {
    cupsSetServer(nullptr);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void SetUp() override {
    if (!missing_.empty()) SW7240_SKIP_MISSING(missing_);
    if (pid_ <= 0 || !fs::exists(socket_))
      SW7240_SKIP_MISSING("cupsd of the test's own did not start");
  }

  // Waits for the spooler to hand a queue's jobs to the backend.
  static std::string Output(const std::string& queue, size_t size) {
    const fs::path p = dir_ / "out" / queue;
    for (int i = 0; i < 400; ++i) {
      if (fs::exists(p) && fs::file_size(p) >= size) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return Contents(p);
  }

  // The attributes of the last job on the server.
  static std::map<std::string, std::string> LastJob() {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const wanted[] = {"job-id", "job-name", "job-state",
                                         "lpi",    "cpi",      "job-printer-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  sizeof wanted / sizeof wanted[0], nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::map<std::string, std::string> job;
    int lastId = 0;
    std::map<std::string, std::string> current;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr;
         a = ippNextAttribute(response)) {
      if (ippGetName(a) == nullptr) {  // a group separator: one job ends
        if (current.count("job-id") && std::stoi(current["job-id"]) > lastId) {
          lastId = std::stoi(current["job-id"]);
          job = current;
        }
        current.clear();
        continue;
      }
      char value[512];
      ippAttributeString(a, value, sizeof value);
      current[ippGetName(a)] = value;
    }
    if (current.count("job-id") && std::stoi(current["job-id"]) > lastId) job = current;
    ippDelete(response);
    return job;
  }

  static PrintJob Job() {
    PrintJob job;
    job.title = "BOAT.QLX - INT CHANNEL";
    job.lines = {"+--+", "|A\xB3|", ""};
    job.pageLines = 68;
    job.pageColumns = 70;
    return job;
  }

  static void LpOptions(const std::string& text) { Write(dir_ / "home/.cups/lpoptions", text); }

  static inline fs::path dir_;
  static inline std::string socket_;
  static inline pid_t pid_ = -1;
  static inline std::string missing_;
};

// The queues here have no driver: the text goes to the printer as it is, with the line
// printer's CR LF and one form feed that ends the page. The default destination is the
// server's when no setting names one; a queue that wants the owner to say who they are gets
// the user's credentials without a password.
TEST_F(CupsPrinterTest, AJobPerPrintInUtf8) {
  test::TestPrinterWait wait;
  for (const char* destination : {"", "other", "guarded"}) {
    EXPECT_EQ(MakePrinterFor(destination)->Print(Job(), wait).error, 0) << destination;
  }
  const std::string utf8 = "+--+\r\n|A│|\r\n\r\n\f";
  for (const char* queue : {"ready", "other", "guarded"}) {
    EXPECT_EQ(Output(queue, utf8.size()), utf8) << queue;
  }
}

// The job is named after the file and the screen and carries the destination's options as lp
// sends them: the user's lpoptions and instances win over what the program adds.
TEST_F(CupsPrinterTest, TitleAndOptionsAsLpSendsThem) {
  LpOptions("Dest other/draft lpi=8 cpi=12\nDest ready cpi=11\nDefault ready\n");
  struct Case {
    const char* destination;
    const char* queue;
    const char* lpi;
    const char* cpi;
  };
  // A queue without a driver sets no pitch of its own; the user's options go as they are.
  const Case cases[] = {{"other", "other", "", ""},
                        {"other/draft", "other", "8", "12"},
                        {"", "ready", "", "11"},
                        {"other/no-such-instance", "other", "", ""}};  // lp prints there too
  test::TestPrinterWait wait;
  for (const Case& c : cases) {
    ASSERT_EQ(MakePrinterFor(c.destination)->Print(Job(), wait).error, 0) << c.destination;
    std::map<std::string, std::string> job = LastJob();
    EXPECT_EQ(job["job-name"], "BOAT.QLX - INT CHANNEL") << c.destination;
    EXPECT_TRUE(job["job-printer-uri"].ends_with(std::string("/") + c.queue)) << c.destination;
    EXPECT_EQ(job["lpi"], c.lpi) << c.destination;
    EXPECT_EQ(job["cpi"], c.cpi) << c.destination;
  }
}

TEST_F(CupsPrinterTest, DestinationStateGivesErrorNumbers) {
  const std::pair<const char*, int> cases[] = {
      {"rejecting", 25}, {"nopaper", 27}, {"no-such-queue", 68}, {"paused", 0}};
  test::TestPrinterWait wait;
  for (const auto& [destination, error] : cases) {
    EXPECT_EQ(MakePrinterFor(destination)->Print(Job(), wait).error, error) << destination;
  }
  // The paused queue took the job and holds it, as lp does.
  std::map<std::string, std::string> job = LastJob();
  EXPECT_TRUE(job["job-printer-uri"].ends_with("/paused"));
  EXPECT_EQ(job["job-state"], "pending");
  EXPECT_FALSE(fs::exists(dir_ / "out" / "paused"));
}

// A scheduler that stops answering: the job waits up to the bound, then "Device timeout"; a
// stop by the user ends it at its next wait. The bound passes on the wait's own clock.
TEST_F(CupsPrinterTest, ASchedulerThatDoesNotAnswer) {
  ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
  test::TestPrinterWait bounded(1000);
  const int timedOut = MakePrinterFor("ready")->Print(Job(), bounded).error;
  test::TestPrinterWait stopped(0, 1);
  MakePrinterFor("ready")->Print(Job(), stopped);
  ASSERT_EQ(::kill(pid_, SIGCONT), 0);
  EXPECT_EQ(timedOut, 24);
  EXPECT_GE(bounded.Now(), kPrinterTimeoutMs);
  EXPECT_LE(bounded.Now(), kPrinterTimeoutMs + 1000);
  EXPECT_EQ(stopped.waits, 1);
}

TEST(CupsServer, OneThatIsNotThereIsUnavailable) {
  const std::string missing =
      (fs::temp_directory_path() / ("sw7240_no_cupsd_" + std::to_string(::getpid()))).string();
  cupsSetServer(missing.c_str());
  test::TestPrinterWait wait;
  EXPECT_EQ(MakePrinterFor("ready")->Print(PrintJob{}, wait).error, 68);
  EXPECT_EQ(wait.waits, 0);
  cupsSetServer(nullptr);
}

}  // namespace
}  // namespace sw7240
#endif
