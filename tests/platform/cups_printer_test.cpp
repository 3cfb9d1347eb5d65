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
#include <sstream>
#include <thread>

#include "platform/printer.h"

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
        !fs::exists(fs::path(serverBin) / "daemon" / "cups-exec"))
      return;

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
              "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
              "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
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
        "</Printer>\n");

    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string conf = (dir_ / "conf/cupsd.conf").string();
      const std::string files = (dir_ / "conf/cups-files.conf").string();
      ::execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once the socket answers.
    for (int i = 0; i < 200 && !fs::exists(socket_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    cupsSetServer(socket_.c_str());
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
    if (pid_ <= 0 || !fs::exists(socket_)) GTEST_SKIP() << "no cupsd to start";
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

  static inline fs::path dir_;
  static inline std::string socket_;
  static inline pid_t pid_ = -1;
};

TEST_F(CupsPrinterTest, AJobPerPrintInUtf8) {
  for (const char* destination : {"", "other"}) {  // the default destination, then a named one
    auto printer = MakePrinterFor(destination);
    ASSERT_EQ(printer->Begin(), 0) << destination;
    EXPECT_EQ(printer->WriteLine("+--+"), 0);
    EXPECT_EQ(printer->WriteLine("|A\xB3|"), 0);
    EXPECT_EQ(printer->WriteLine(""), 0);
    EXPECT_EQ(printer->End(true), 0);
  }
  const std::string utf8 = "+--+\r\n|A│|\r\n\r\n";
  EXPECT_EQ(Output("ready", utf8.size()), utf8);
  EXPECT_EQ(Output("other", utf8.size()), utf8);
}

TEST_F(CupsPrinterTest, DestinationStateGivesErrorNumbers) {
  const std::pair<const char*, int> cases[] = {
      {"stopped", 25}, {"rejecting", 25}, {"nopaper", 27}, {"no-such-queue", 68}};
  for (const auto& [destination, error] : cases) {
    auto printer = MakePrinterFor(destination);
    EXPECT_EQ(printer->Begin(), error) << destination;
    printer->End(false);
  }
  EXPECT_FALSE(fs::exists(dir_ / "out" / "stopped"));
}

}  // namespace
}  // namespace sw7240
#endif
