// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/state_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/temporary_files.h"
#include "support/fakes.h"
#include "support/leftovers.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::TempDir;

// 2024-05-01 00:00:00 UTC.
constexpr int64_t kMay1 = 1714521600;

class SteadyClock final : public Clock {
 public:
  double TimeOfDaySeconds() override { return 0; }
  int64_t MonotonicMilliseconds() override { return 0; }
  void SleepMilliseconds(int64_t) override {}
  int64_t UnixSeconds() override { return now; }
  int64_t now = kMay1 + 14 * 3600 + 30 * 60 + 5;
};

EnvironmentLookup Environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(StateFolderTest, FolderFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    bool enabled;
    std::string path;
  };
  const Case cases[] = {
      {{{"SW7240_STATE", "/s/own/"}, {"XDG_STATE_HOME", "/x"}, {"HOME", "/h"}}, true, "/s/own"},
      {{{"SW7240_STATE", ""}, {"XDG_STATE_HOME", "/x"}, {"HOME", "/h"}}, false, ""},
      {{{"XDG_STATE_HOME", "/x/"}, {"HOME", "/h"}}, true, "/x/sw7240"},
      {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}}, true, "/h/.local/state/sw7240"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, true, "/h/.local/state/sw7240"},
      {{{"HOME", "/"}}, true, "/.local/state/sw7240"},
      {{}, true, ""},
  };
  SteadyClock clock;
  for (const Case& c : cases) {
    StateFolder folder(Environment(c.env), clock);
    EXPECT_EQ(folder.Enabled(), c.enabled) << c.path;
    if (c.enabled) {
      EXPECT_EQ(folder.Path(), c.path);
    }
  }
}

TEST(StateFolderTest, NamesReadBackAndDatesAcrossTheCalendar) {
  struct Case {
    int64_t unixSeconds;
    const char* time;
  };
  const Case cases[] = {
      {0, "19700101T000000Z"},
      {951782400, "20000229T000000Z"},   // a leap day of a year divisible by 400
      {4107542399, "21000228T235959Z"},  // 2100 is no leap year
      {kMay1 + 14 * 3600 + 30 * 60 + 5, "20240501T143005Z"},
  };
  for (const Case& c : cases) {
    char name[128];
    ASSERT_TRUE(
        FormatCopyName(name, sizeof name, c.unixSeconds, "to-radio", "ttyUSB0", "0123456789", 1));
    EXPECT_EQ(std::string(name), std::string(c.time) + "_to-radio_ttyUSB0_0123456789.QLX");
    KeptCopy copy;
    ASSERT_TRUE(ParseCopyName(name, copy)) << name;
    EXPECT_EQ(copy.unixSeconds, c.unixSeconds) << name;
    EXPECT_EQ(copy.kind, "to-radio");
    EXPECT_EQ(copy.source, "ttyUSB0");
    EXPECT_EQ(copy.dscId, "0123456789");
    EXPECT_EQ(copy.sequence, 1);
  }
  char small[20];
  EXPECT_FALSE(FormatCopyName(small, sizeof small, 0, "recovery", "-", "OFF", 1));

  KeptCopy copy;
  EXPECT_TRUE(ParseCopyName("20240501T143005Z_replaced_BOAT.QLX_-_12.QLX", copy));
  EXPECT_EQ(copy.sequence, 12);
  for (const char* other :
       {"20240501T143005Z_replaced_BOAT.QLX_-_1.QLX", "20240501T143005Z_replaced_BOAT.QLX_-_02.QLX",
        "20240501T143005Z_lost_a_b.QLX", "20241301T143005Z_recovery_a_b.QLX",
        "20240501T143005Z_recovery_a.QLX", "20240501T143005Z_recovery__b.QLX",
        "20240501T143005_recovery_a_b.QLX", "20240501T143005Z_recovery_a_b.qlx", "notes.txt"}) {
    EXPECT_FALSE(ParseCopyName(other, copy)) << other;
  }

  EXPECT_EQ(CopyNamePart("/dev/ttyUSB0"), "ttyUSB0");
  EXPECT_EQ(CopyNamePart("/dev/pts/3"), "pts-3");
  EXPECT_EQ(CopyNamePart("C:\\BOATS\\MY BOAT_1.QLX"), "MY-BOAT-1.QLX");
  EXPECT_EQ(CopyNamePart("boats/x\x1b[2J.QLX"), "x--2J.QLX");
  EXPECT_EQ(CopyNamePart(""), "-");
  EXPECT_EQ(CopyNamePart(std::string(60, 'a')).size(), 40u);
}

TEST(StateFolderTest, KeepsCopiesThatNeverReplaceOneAnother) {
  TempDir temp;
  SteadyClock clock;
  const std::string path = temp / "state/deep/sw7240";
  StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);

  const KeepResult first = folder.Keep(KeptKind::kFromRadio, "/dev/ttyUSB0", "0123456789", "A");
  ASSERT_EQ(first.problem, "");
  EXPECT_EQ(first.path, path + "/20240501T143005Z_from-radio_ttyUSB0_0123456789.QLX");
  EXPECT_EQ(temp.Read("state/deep/sw7240/20240501T143005Z_from-radio_ttyUSB0_0123456789.QLX"), "A");
  EXPECT_EQ(ModeOf(path), 0700u);
  EXPECT_EQ(ModeOf(temp / "state/deep"), 0700u);
  EXPECT_EQ(ModeOf(first.path), 0600u);

  // The same second, the same radio: the next number; a name taken by another file too.
  const KeepResult second = folder.Keep(KeptKind::kFromRadio, "/dev/ttyUSB0", "0123456789", "B");
  EXPECT_EQ(second.path, path + "/20240501T143005Z_from-radio_ttyUSB0_0123456789_2.QLX");
  temp.Write("state/deep/sw7240/20240501T143005Z_recovery_BOAT.QLX_OFF.QLX", "someone's");
  const KeepResult third = folder.Keep(KeptKind::kRecovery, "BOAT.QLX", "OFF", "C");
  EXPECT_EQ(third.path, path + "/20240501T143005Z_recovery_BOAT.QLX_OFF_2.QLX");
  EXPECT_EQ(temp.Read("state/deep/sw7240/20240501T143005Z_recovery_BOAT.QLX_OFF.QLX"), "someone's");
  EXPECT_EQ(temp.Read("state/deep/sw7240/20240501T143005Z_from-radio_ttyUSB0_0123456789.QLX"), "A");

  clock.now += 60;
  folder.Keep(KeptKind::kToRadio, "/dev/ttyS1", "0123456789", "D");
  const std::vector<KeptCopy> listed = folder.List();
  ASSERT_EQ(listed.size(), 5u);
  // Newest first, within a second by when each was written.
  EXPECT_EQ(listed[0].kind, "to-radio");
  EXPECT_EQ(listed[1].path, third.path);
  EXPECT_EQ(listed[2].name, "20240501T143005Z_recovery_BOAT.QLX_OFF.QLX");
  EXPECT_EQ(listed[3].path, second.path);
  EXPECT_EQ(listed[4].path, first.path);
  for (const std::string& name : Names(path)) EXPECT_FALSE(IsTemporaryName(name)) << name;
}

TEST(StateFolderTest, TwoProgramsAtTheSameSecondEachKeepTheirCopy) {
  TempDir temp;
  const std::string path = temp / "state";
  constexpr int kPrograms = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kPrograms; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SteadyClock clock;
      StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
      const KeepResult kept =
          folder.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "copy " + std::to_string(i));
      _exit(kept.path.empty() ? 1 : 0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> contents;
  for (const std::string& name : Names(path)) contents.push_back(temp.Read("state/" + name));
  std::sort(contents.begin(), contents.end());
  ASSERT_EQ(contents.size(), static_cast<size_t>(kPrograms));
  for (int i = 0; i < kPrograms; ++i)
    EXPECT_EQ(contents[static_cast<size_t>(i)], "copy " + std::to_string(i));
}

TEST(StateFolderTest, KeepsTheNewestTwoHundredAndLeavesOtherFiles) {
  TempDir temp;
  SteadyClock clock;
  const std::string path = temp.MakeDir("state");
  temp.Write("state/notes.txt", "mine");
  StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
  const int64_t start = clock.now;
  for (size_t i = 0; i < StateFolder::kMostCopies + 5; ++i) {
    ASSERT_EQ(folder.Keep(KeptKind::kToRadio, "/dev/ttyUSB0", "OFF", "x").problem, "");
    clock.now += (i % 2 == 0) ? 0 : 1;  // two copies in each second
  }
  const std::vector<KeptCopy> listed = folder.List();
  ASSERT_EQ(listed.size(), StateFolder::kMostCopies);
  // The five oldest went: the two of the first second, the two of the next, one of the third.
  EXPECT_EQ(listed.back().unixSeconds, start + 2);
  EXPECT_EQ(listed.back().sequence, 2);
  EXPECT_EQ(temp.Read("state/notes.txt"), "mine");
}

TEST(StateFolderTest, AFolderThatCannotBeUsedKeepsNothingAndSaysWhyOnce) {
  TempDir temp;
  SteadyClock clock;
  temp.Write("a-file", "x");
  temp.MakeDir("elsewhere");
  std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "link");
  struct Case {
    std::string path;
    std::string problem;
  };
  const Case cases[] = {
      {temp / "a-file", "the state folder " + temp / "a-file" + " is not a folder"},
      {temp / "link", "the state folder " + temp / "link" + " is a symbolic link"},
      {temp / "a-file/below",
       "cannot make the state folder " + temp / "a-file/below" + ": Not a directory"},
  };
  for (const Case& c : cases) {
    StateFolder folder(Environment({{"SW7240_STATE", c.path}}), clock);
    const KeepResult kept = folder.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "x");
    EXPECT_EQ(kept.path, "");
    EXPECT_EQ(kept.problem.substr(0, c.problem.size()), c.problem);
    EXPECT_TRUE(kept.firstTelling);
    const KeepResult again = folder.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "x");
    EXPECT_EQ(again.problem, kept.problem);
    EXPECT_FALSE(again.firstTelling);
    EXPECT_EQ(folder.ArmRescueCopy("NONAME.QLX", "OFF", "x"), kept.problem);
  }
  EXPECT_TRUE(Names(temp / "elsewhere").empty());

  StateFolder noHome(Environment({}), clock);
  EXPECT_EQ(noHome.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "x").problem,
            "there is no state folder: HOME is not set (SW7240_STATE can name one)");
  StateFolder off(Environment({{"SW7240_STATE", ""}, {"HOME", temp.path()}}), clock);
  const KeepResult nothing = off.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "x");
  EXPECT_EQ(nothing.path, "");
  EXPECT_EQ(nothing.problem, "");
  EXPECT_FALSE(std::filesystem::exists(temp / ".local"));
}

// A read-only folder refuses root nothing, so the keeping runs as another user.
TEST(StateFolderTest, AReadOnlyFolderKeepsNothing) {
  TempDir temp;
  const std::string path = temp.MakeDir("state");
  chmod(temp.path().c_str(), 0755);
  chmod(path.c_str(), 0555);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    SteadyClock clock;
    StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
    const KeepResult kept = folder.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "x");
    const std::string expected = "cannot write in the state folder " + path + ": Permission denied";
    _exit(kept.path.empty() && kept.problem == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Names(path).empty());
}

TEST(StateFolderTest, TheRescueCopyIsWrittenOnceWithItsLine) {
  TempDir temp;
  SteadyClock clock;
  const std::string path = temp / "state";
  StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
  ASSERT_EQ(folder.ArmRescueCopy("BOAT.QLX", "0123456789", "first"), "");
  ASSERT_EQ(folder.ArmRescueCopy("BOAT.QLX", "0123456789", "latest"), "");
  EXPECT_TRUE(Names(path).empty());  // nothing on disk until it is needed

  testing::internal::CaptureStderr();
  WriteRescueCopy();
  WriteRescueCopy();  // once only
  const std::string said = testing::internal::GetCapturedStderr();
  const std::vector<std::string> names = Names(path);
  ASSERT_EQ(names.size(), 1u);
  KeptCopy copy;
  ASSERT_TRUE(ParseCopyName(names[0], copy));
  EXPECT_EQ(copy.kind, "recovery");
  EXPECT_EQ(copy.source, "BOAT.QLX");
  EXPECT_EQ(temp.Read("state/" + names[0]), "latest");
  EXPECT_EQ(said, "sw7240: the unsaved changes are kept in " + path + "/" + names[0] + "\n");

  ASSERT_EQ(folder.ArmRescueCopy("BOAT.QLX", "0123456789", "x"), "");
  StateFolder::DisarmRescueCopy();
  WriteRescueCopy();
  EXPECT_EQ(Names(path).size(), 1u);
}

TEST(TemporaryFilesTest, LeftoversOfGoneProcessesGoOthersStay) {
  TempDir temp;
  const std::string mine = TemporaryName("BOAT.QLX");
  EXPECT_TRUE(IsTemporaryName(mine));
  EXPECT_EQ(mine.rfind(".BOAT.QLX.sw7240.", 0), 0u);
  const std::string gone = test::TemporaryNameOf("BOAT.QLX", test::GoneProcess());
  std::string otherHost = gone;
  otherHost.insert(otherHost.find(".sw7240.") + 8, "elsewhere");
  const std::string living = test::TemporaryNameOf("BOAT.QLX", getppid());
  const std::string plain = ".BOAT.QLX.123.tmp";  // not of this form: nobody's to remove
  for (const std::string& name : {mine, gone, otherHost, living, plain}) temp.Write(name, "x");
  const int dirFd = open(temp.path().c_str(), O_RDONLY | O_DIRECTORY);
  RemoveLeftovers(dirFd);
  close(dirFd);
  const std::vector<std::string> left = Names(temp.path());
  EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);
  for (const std::string& name : {mine, otherHost, living, plain}) {
    EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
  }
  EXPECT_FALSE(IsTemporaryName(plain));
  EXPECT_FALSE(IsTemporaryName("BOAT.QLX"));
}

}  // namespace
}  // namespace sw7240
