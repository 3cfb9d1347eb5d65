// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/state_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/temporary_files.h"
#include "support/failing_listing.h"
#include "support/fakes.h"
#include "support/leftovers.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::TempDir;

// 2024-05-01 00:00:00 UTC.
constexpr int64_t kMay1 = 1714521600;

// A clock that moves only when a test changes now. Copies made one after another therefore carry
// the same second, and their numbers have to tell them apart.
class SteadyClock final : public Clock {
 public:
  double TimeOfDaySeconds() override { return 0; }
  int64_t MonotonicMilliseconds() override { return 0; }
  void SleepMilliseconds(int64_t) override {}
  int64_t UnixSeconds() override { return now; }
  // 14:30:05 on 1 May 2024, 52205 seconds after midnight, which is why the names expected below
  // start with 20240501T143005Z.
  int64_t now = kMay1 + 14 * 3600 + 30 * 60 + 5;
};

// The map moves into the returned function, so the pointers it hands out stay valid as long as
// that function lives. A missing name gives null and an empty value gives "", a difference the
// folder's choice depends on.
EnvironmentLookup Environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

// How many copies a folder holds.
size_t CopiesIn(const std::string& folder) {
  size_t copies = 0;
  KeptCopy copy;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Counts through the name parser and not through StateFolder::List, so the result does not
    // lean on the code under test for listing. The counter file and other names do not parse and
    // are left out.
    copies += ParseCopyName(entry.path().filename().string(), copy) ? 1 : 0;
  }
  return copies;
}

// Hidden names are included. Sorted, because a directory is read in no particular order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, so a symbolic link would show its own mode and not its target's. The mask keeps the
// set-id and sticky bits, so an unexpected one fails the comparison too.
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
  // SW7240_STATE comes first, and setting it to nothing switches the keeping off. Next comes
  // XDG_STATE_HOME, passed over when empty or relative, then HOME. A trailing slash is dropped,
  // and HOME=/ gives no double slash. With nothing set the folder stays enabled with an empty
  // path, so that Keep can say what is missing.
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
  // Formatting and parsing must agree on these dates. 951782400 exists only if 2000 has a 29
  // February, and 4107542399 is the last second of February 2100, which ends on the 28th.
  const Case cases[] = {
      {0, "19700101T000000Z"},
      {951782400, "20000229T000000Z"},   // a leap day of a year divisible by 400
      {4107542399, "21000228T235959Z"},  // 2100 is no leap year
      {kMay1 + 14 * 3600 + 30 * 60 + 5, "20240501T143005Z"},
  };
  for (const Case& c : cases) {
    char name[128];
    ASSERT_TRUE(
        FormatCopyName(name, sizeof name, c.unixSeconds, "to-radio", "ttyUSB0", "0123456789", 7));
    EXPECT_EQ(std::string(name), std::string(c.time) + "_to-radio_ttyUSB0_0123456789_7.QLX");
    KeptCopy copy;
    ASSERT_TRUE(ParseCopyName(name, copy)) << name;
    EXPECT_EQ(copy.unixSeconds, c.unixSeconds) << name;
    EXPECT_EQ(copy.kind, "to-radio");
    EXPECT_EQ(copy.source, "ttyUSB0");
    EXPECT_EQ(copy.dscId, "0123456789");
    EXPECT_EQ(copy.number, 7);
  }
  char small[20];
  // The time alone takes 16 characters and "_recovery" nine more, so 20 bytes cannot hold the
  // name: the call must fail and not give a shortened name.
  EXPECT_FALSE(FormatCopyName(small, sizeof small, 0, "recovery", "-", "OFF", 1));
  char name[128];
  // Numbers given to new copies start at 1. A parsed 0 marks an old name without a number, so
  // formatting refuses it.
  EXPECT_FALSE(FormatCopyName(name, sizeof name, 0, "recovery", "-", "OFF", 0));

  // Names from before copies were numbered still read: none, or the second of a second.
  struct Old {
    const char* name;
    int64_t number;
  };
  // In both names the source is BOAT.QLX and the ID is "-". Only the second has a number after the
  // ID.
  for (const Old& old : {Old{"20240501T143005Z_replaced_BOAT.QLX_-.QLX", 0},
                         Old{"20240501T143005Z_replaced_BOAT.QLX_-_2.QLX", 2}}) {
    KeptCopy copy;
    EXPECT_TRUE(ParseCopyName(old.name, copy)) << old.name;
    EXPECT_EQ(copy.number, old.number) << old.name;
  }
  KeptCopy copy;
  // The kind's word carries the point of failure, here 12 of 29, and must survive parsing
  // unchanged although it contains dashes.
  const std::string failed = CopyKind::FailedWrite(12, 29).Word();
  EXPECT_EQ(failed, "to-radio-failed-at-12-of-29");
  EXPECT_EQ(CopyKind(KeptKind::kToRadio).Word(), "to-radio");
  ASSERT_TRUE(ParseCopyName("20240501T143005Z_" + failed + "_ttyUSB0_OFF_3.QLX", copy));
  EXPECT_EQ(copy.kind, failed);
  // These each break a rule of the form: a number with a leading zero or of 0, a failure point
  // past the end or at 0, an unknown kind, month 13, a missing field, an empty source, a time
  // without its Z, an extension in lower case, and a name of another form altogether. Refusing
  // them matters because names that parse can be pruned.
  for (const char* other :
       {"20240501T143005Z_replaced_BOAT.QLX_-_02.QLX", "20240501T143005Z_replaced_BOAT.QLX_-_0.QLX",
        "20240501T143005Z_to-radio-failed-at-30-of-29_a_b_1.QLX",
        "20240501T143005Z_to-radio-failed-at-0-of-29_a_b_1.QLX", "20240501T143005Z_lost_a_b.QLX",
        "20241301T143005Z_recovery_a_b.QLX", "20240501T143005Z_recovery_a.QLX",
        "20240501T143005Z_recovery__b.QLX", "20240501T143005_recovery_a_b.QLX",
        "20240501T143005Z_recovery_a_b.qlx", "notes.txt"}) {
    EXPECT_FALSE(ParseCopyName(other, copy)) << other;
  }

  // The last part of the path is taken, after a slash or a backslash. A pseudo-terminal's bare
  // number would say little, so its folder stays in front: pts-3.
  EXPECT_EQ(CopyNamePart("/dev/ttyUSB0"), "ttyUSB0");
  EXPECT_EQ(CopyNamePart("/dev/pts/3"), "pts-3");
  // Spaces and underscores become dashes; an underscore left in would read as the border between
  // two fields of the name.
  EXPECT_EQ(CopyNamePart("C:\\BOATS\\MY BOAT_1.QLX"), "MY-BOAT-1.QLX");
  // The escape character and the bracket turn into one dash each, so a name cannot carry a
  // terminal sequence.
  EXPECT_EQ(CopyNamePart("boats/x\x1b[2J.QLX"), "x--2J.QLX");
  // An empty part would make the name unreadable to ParseCopyName, so "-" fills the place.
  EXPECT_EQ(CopyNamePart(""), "-");
  // Parts are cut to 40 characters.
  EXPECT_EQ(CopyNamePart(std::string(60, 'a')).size(), 40u);
}

TEST(StateFolderTest, KeepsCopiesThatNeverReplaceOneAnother) {
  TempDir temp;
  SteadyClock clock;
  // None of the folders state, deep and sw7240 exists yet, so the first Keep has to make them.
  const std::string path = temp / "state/deep/sw7240";
  StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);

  const KeepResult first = folder.Keep(KeptKind::kFromRadio, "/dev/ttyUSB0", "0123456789", "A");
  ASSERT_EQ(first.problem, "");
  EXPECT_EQ(first.path, path + "/20240501T143005Z_from-radio_ttyUSB0_0123456789_1.QLX");
  EXPECT_EQ(temp.Read("state/deep/sw7240/20240501T143005Z_from-radio_ttyUSB0_0123456789_1.QLX"),
            "A");
  EXPECT_EQ(ModeOf(path), 0700u);
  // The parents that Keep made are private as well, not only the last folder.
  EXPECT_EQ(ModeOf(temp / "state/deep"), 0700u);
  EXPECT_EQ(ModeOf(first.path), 0600u);

  // The next number, whatever the second; a name taken by another file is passed over.
  const KeepResult second = folder.Keep(KeptKind::kFromRadio, "/dev/ttyUSB0", "0123456789", "B");
  EXPECT_EQ(second.path, path + "/20240501T143005Z_from-radio_ttyUSB0_0123456789_2.QLX");
  // Takes number 3 before the folder can. Keep must leave that file alone and go on to 4, even
  // though the rest of the name it wants differs only in who wrote it.
  temp.Write("state/deep/sw7240/20240501T143005Z_recovery_BOAT.QLX_OFF_3.QLX", "someone's");
  const KeepResult third = folder.Keep(KeptKind::kRecovery, "BOAT.QLX", "OFF", "C");
  EXPECT_EQ(third.path, path + "/20240501T143005Z_recovery_BOAT.QLX_OFF_4.QLX");
  EXPECT_EQ(temp.Read("state/deep/sw7240/20240501T143005Z_recovery_BOAT.QLX_OFF_3.QLX"),
            "someone's");

  clock.now -= 3600;  // a clock set back: the order of making still holds
  const KeepResult fourth = folder.Keep(CopyKind::FailedWrite(12, 29), "/dev/ttyS1", "OFF", "D");
  EXPECT_EQ(fourth.path, path + "/20240501T133005Z_to-radio-failed-at-12-of-29_ttyS1_OFF_5.QLX");
  const std::vector<KeptCopy> listed = folder.List();
  // Four copies from Keep and the planted one, whose name parses like a copy's and is therefore
  // listed.
  ASSERT_EQ(listed.size(), 5u);
  // The order follows the numbers 5, 4, 3, 2, 1 and not the times: the copy numbered 5 is dated
  // 13:30:05, an hour before the others, and still comes first.
  const std::vector<std::string> lastMadeFirst = {
      fourth.path, third.path, path + "/" + "20240501T143005Z_recovery_BOAT.QLX_OFF_3.QLX",
      second.path, first.path};
  for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].path, lastMadeFirst[i]) << i;
  KeptCopy copy;
  for (const std::string& name : Names(path)) {
    // Besides the copies: the counter, and the list of this program's names while it runs.
    EXPECT_TRUE(name == ".copy-numbers" || ParseCopyName(name, copy) ||
                (name.starts_with(".made.") && IsTemporaryName(name)))
        << name;
  }
}

// Three runs of 200 copies with the clock standing still give 600 names, and no two may be equal,
// although earlier copies are gone from the folder by the time later ones are named.
TEST(StateFolderTest, ANameOnceGivenIsNeverGivenAgain) {
  TempDir temp;
  SteadyClock clock;
  const std::string path = temp / "state";
  std::set<std::string> given;
  // Back-to-back runs in one second, each pruned by the next; then the counter lost.
  for (int run = 0; run < 3; ++run) {
    // The folder object ends with each pass of the loop, which ends the run: its copies lose their
    // protection and the next run may prune them.
    StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
    for (size_t i = 0; i < StateFolder::kMostCopies; ++i) {
      const KeepResult kept = folder.Keep(KeptKind::kFromRadio, "/dev/ttyUSB0", "OFF", "x");
      ASSERT_EQ(kept.problem, "");
      EXPECT_TRUE(given.insert(kept.path).second) << kept.path << " was given before";
    }
    // Without the counter, the third run has to go on from the numbers of the copies still in the
    // folder; starting again at 1 could repeat names from the first run.
    if (run == 1) std::filesystem::remove(path + "/.copy-numbers");
  }
  EXPECT_EQ(CopiesIn(path), StateFolder::kMostCopies);
}

TEST(StateFolderTest, PruningGoesByTheOrderOfMakingAndSparesThisRunsCopies) {
  TempDir temp;
  SteadyClock clock;
  const std::string path = temp.MakeDir("state");
  // Not a copy's name, so pruning must leave the file where it is.
  temp.Write("state/notes.txt", "mine");
  // 200 copies dated in the future by a clock that was ahead, and three old unnumbered ones.
  for (size_t i = 0; i < StateFolder::kMostCopies; ++i) {
    // Numbers 1 to 200, dated 2099. If pruning went by date, the copy made today would be among
    // the first to go.
    temp.Write("state/20990101T000000Z_recovery_A.QLX_OFF_" + std::to_string(i + 1) + ".QLX", "");
  }
  for (const char* old :
       {"20240101T000000Z_recovery_B.QLX_OFF.QLX", "20240101T000001Z_recovery_B.QLX_OFF.QLX",
        "20240101T000001Z_recovery_B.QLX_OFF_2.QLX"}) {
    temp.Write(std::string("state/") + old, "");
  }
  {
    StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
    const KeepResult kept = folder.Keep(KeptKind::kRecovery, "BOAT.QLX", "OFF", "edits");
    ASSERT_EQ(kept.problem, "");
    EXPECT_EQ(temp.Read("state/" + kept.path.substr(path.size() + 1)), "edits");
    const std::vector<KeptCopy> listed = folder.List();
    // 200 numbered, three unnumbered and the new copy make 204, so four must go: the three
    // unnumbered ones, which rank lowest, and then number 1. Number 2 is left as the oldest.
    ASSERT_EQ(listed.size(), StateFolder::kMostCopies);
    EXPECT_EQ(listed.front().path, kept.path);  // numbered after all the others
    // The unnumbered went first, then the lowest numbers.
    for (const KeptCopy& copy : listed) EXPECT_NE(copy.source, "B.QLX") << copy.name;
    EXPECT_EQ(listed.back().name, "20990101T000000Z_recovery_A.QLX_OFF_2.QLX");
    EXPECT_TRUE(folder.TakeNotices().empty());
  }
  EXPECT_EQ(temp.Read("state/notes.txt"), "mine");

  // A run that makes more than the folder keeps keeps them all, says so once, and meets the
  // cap with older copies; the next run meets it with this run's oldest.
  std::vector<std::string> made;
  {
    StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
    // This run makes 210 copies. The 200 older ones are pruned to make room, but its own are
    // spared, so the folder ends ten over its limit.
    for (size_t i = 0; i < StateFolder::kMostCopies + 10; ++i) {
      made.push_back(folder.Keep(KeptKind::kToRadio, "/dev/ttyUSB0", "OFF", "x").path);
    }
    EXPECT_EQ(folder.List().size(), StateFolder::kMostCopies + 10);
    for (const std::string& copy : made) EXPECT_TRUE(std::filesystem::exists(copy)) << copy;
    const std::vector<std::string> notices = folder.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "the state folder " + path +
                              " holds 210 copies, more than the 200 it keeps: no copy that a "
                              "running program made is removed; the oldest go once those "
                              "programs have ended");
    // Taking the notices empties the list, and the same notice is not given twice in a run.
    EXPECT_TRUE(folder.TakeNotices().empty());
  }
  StateFolder next(Environment({{"SW7240_STATE", path}}), clock);
  const KeepResult kept = next.Keep(KeptKind::kRecovery, "BOAT.QLX", "OFF", "y");
  EXPECT_EQ(next.List().size(), StateFolder::kMostCopies);
  EXPECT_TRUE(std::filesystem::exists(kept.path));
  // 210 copies from the ended run and the new one make 211, so the eleven oldest go, made[0] to
  // made[10], and made[11] is the first to stay.
  for (size_t i = 0; i < 11; ++i) EXPECT_FALSE(std::filesystem::exists(made[i])) << made[i];
  EXPECT_TRUE(std::filesystem::exists(made[11]));
}

// Two programs keeping copies at once: the one that prunes spares what the other made while
// it runs, and the other's copies are ordinary ones once it has ended.
TEST(StateFolderTest, TwoProgramsPruningAtOnceLoseNothingTheOtherMade) {
  TempDir temp;
  const std::string path = temp / "state";
  // Neither program alone passes the limit of 200, but together they make 300, so pruning starts
  // while both are running.
  constexpr size_t kEach = 150;
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status, because a failed expectation there would not reach
  // the parent. _exit skips the destructors, so the child neither removes the shared temporary
  // folder nor tidies up after its own StateFolder.
  if (child == 0) {
    SteadyClock clock;
    StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
    for (size_t i = 0; i < kEach; ++i) folder.Keep(KeptKind::kFromRadio, "/dev/ttyS0", "A", "a");
    // Tells the parent that the child's 150 copies are written; the child then waits, so that it
    // counts as running while the parent keeps and prunes.
    char byte = 1;
    (void)!write(ready[1], &byte, 1);
    (void)!read(done[0], &byte, 1);  // until the other has pruned
    _exit(folder.List().size() == 2 * kEach ? 0 : 1);
  }
  char byte = 0;
  // Blocks until the child has finished writing, which makes the order fixed: the child's copies
  // have the lower numbers and would be the first to go if they were not protected.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  SteadyClock clock;
  StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
  for (size_t i = 0; i < kEach; ++i) folder.Keep(KeptKind::kFromRadio, "/dev/ttyS1", "B", "b");
  std::map<std::string, size_t> bySource;
  for (const KeptCopy& copy : folder.List()) ++bySource[copy.source];
  // Both sets are whole although 300 is over the limit, since the copies of a running program are
  // spared whichever program prunes.
  EXPECT_EQ(bySource["ttyS0"], kEach);
  EXPECT_EQ(bySource["ttyS1"], kEach);
  // Lets the child make its own count of 300 and end.
  ASSERT_EQ(write(done[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // It ended (without the chance to tidy up, as when killed): its copies go first now.
  folder.Keep(KeptKind::kFromRadio, "/dev/ttyS1", "B", "b");
  bySource.clear();
  for (const KeptCopy& copy : folder.List()) ++bySource[copy.source];
  // 200 - 151 leaves 49 of the child's copies; the parent's 151 are still protected by its
  // running.
  EXPECT_EQ(bySource["ttyS0"], StateFolder::kMostCopies - (kEach + 1));
  EXPECT_EQ(bySource["ttyS1"], kEach + 1);
  // The child's list of the names it made carries its process id and has no use after its end, so
  // the pruning above must have removed it.
  for (const std::string& name : Names(path)) {
    EXPECT_FALSE(IsTemporaryName(name) && name.find(std::to_string(child)) != std::string::npos)
        << name << " of the program that ended";
  }
}

TEST(StateFolderTest, StaleTemporaryFilesGoWithTheNextCopy) {
  TempDir temp;
  SteadyClock clock;
  const std::string path = temp.MakeDir("state");
  const std::string gone = test::TemporaryNameOf("keep", test::GoneProcess());
  // The parent process is alive for as long as this test runs, so a temporary file that bears its
  // id counts as in use and must stay.
  const std::string living = test::TemporaryNameOf("keep", getppid());
  temp.Write("state/" + gone, "x");
  temp.Write("state/" + living, "x");
  StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
  folder.Keep(KeptKind::kRecovery, "BOAT.QLX", "OFF", "x");
  folder.Keep(KeptKind::kRecovery, "BOAT.QLX", "OFF", "x");  // after a listing of its own
  EXPECT_FALSE(std::filesystem::exists(path + "/" + gone));
  EXPECT_TRUE(std::filesystem::exists(path + "/" + living));
}

// Goes through the reasons to refuse a folder. In each case Keep must write nothing and return the
// problem, and only the first telling is marked, so a caller can show it once.
TEST(StateFolderTest, AFolderThatCannotBeUsedKeepsNothingAndSaysWhyOnce) {
  TempDir temp;
  SteadyClock clock;
  temp.Write("a-file", "x");
  temp.MakeDir("elsewhere");
  std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "link");
  // The mode is set with chmod because the umask would take the write bits away if they were asked
  // for when the folder is made.
  chmod(temp.MakeDir("open to all").c_str(), 0777);
  chmod(temp.MakeDir("open to the group").c_str(), 0770);
  struct Case {
    std::string path;
    std::string problem;
  };
  std::vector<Case> cases = {
      {temp / "a-file", "the state folder " + temp / "a-file" + " is not a folder"},
      {temp / "link", "the state folder " + temp / "link" + " is a symbolic link"},
      {temp / "a-file/below",
       "cannot make the state folder " + temp / "a-file/below" + ": Not a directory"},
      {temp / "open to all", "the state folder " + temp / "open to all" +
                                 " can be written by others (mode 0777); nothing is kept where "
                                 "another user could change it (chmod go-w makes it usable)"},
      {temp / "open to the group",
       "the state folder " + temp / "open to the group" + " can be written by others (mode 0770)"},
  };
  // Names in messages never reach the terminal raw.
  chmod(temp.MakeDir("bell\a").c_str(), 0777);
  // A name with a control character is shown in the shell's $'...' quoting, with the bell written
  // as \a.
  cases.push_back({temp / "bell\a", "the state folder $'" + temp.path() + "/bell\\a' can be"});
  // Only root can give a folder to another user, so this case is added just for such a run.
  if (geteuid() == 0) {
    const std::string theirs = temp.MakeDir("theirs");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    cases.push_back({theirs, "the state folder " + theirs +
                                 " belongs to nobody; nothing is kept in another user's folder "
                                 "(SW7240_STATE can name one)"});
  }
  for (const Case& c : cases) {
    // A new folder object for each case, since it remembers that the problem has been told.
    StateFolder folder(Environment({{"SW7240_STATE", c.path}}), clock);
    const KeepResult kept = folder.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "x");
    EXPECT_EQ(kept.path, "");
    // Compares only the start, so a case may give the beginning of a long message and leave out
    // the advice that follows.
    EXPECT_EQ(kept.problem.substr(0, c.problem.size()), c.problem);
    EXPECT_TRUE(kept.firstTelling);
    const KeepResult again = folder.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "x");
    EXPECT_EQ(again.problem, kept.problem);
    EXPECT_FALSE(again.firstTelling);
    // Arming the rescue copy meets the same checks and must give the same reason as Keep.
    EXPECT_EQ(folder.ArmRescueCopy("NONAME.QLX", "OFF", "x"), kept.problem);
  }
  // Nothing may have been written through the symbolic link into its target, nor into the folder
  // that others can write to.
  EXPECT_TRUE(Names(temp / "elsewhere").empty());
  EXPECT_TRUE(Names(temp / "open to all").empty());
  if (geteuid() != 0) GTEST_LOG_(INFO) << "not root: another user's folder is not tried";

  StateFolder noHome(Environment({}), clock);
  EXPECT_EQ(noHome.Keep(KeptKind::kRecovery, "NONAME.QLX", "OFF", "x").problem,
            "there is no state folder: HOME is not set (SW7240_STATE can name one)");
  // Switched off by choice is not a failure: there is no path and no problem to tell. HOME is set
  // here to show that it is not used instead, so .local must not appear.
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
  // The other user has to pass through this folder to reach state; without that, the error would
  // come from the path and not from the read-only folder.
  chmod(temp.path().c_str(), 0755);
  chmod(path.c_str(), 0555);
  // The folder must belong to the user who will try it, else the check of the owner would refuse
  // it first, with a different message.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);  // theirs, not root's
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Status 3 keeps a failed switch apart from a wrong result, which gives 1.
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
  // The temporary name the rescue will take, left by an earlier process with this one's id.
  std::string planted = TemporaryName("keep");
  // Finds the counter in the name: the search starts just before the four-character ending and
  // stops at the dot in front of the digits. Raising the number by one turns a name ending in
  // .7.tmp into one ending in .8.tmp, the next to be handed out.
  const size_t number = planted.rfind('.', planted.size() - 5) + 1;
  planted.replace(number, planted.size() - 4 - number,
                  std::to_string(std::stoi(planted.substr(number)) + 1));
  temp.Write("state/" + planted, "stale");
  ASSERT_EQ(folder.ArmRescueCopy("BOAT.QLX", "0123456789", "first"), "");
  // Arming again replaces the content but keeps the number; the copy kept next gets 2, not 3.
  ASSERT_EQ(folder.ArmRescueCopy("BOAT.QLX", "0123456789", "latest"), "");
  // Nothing on disk until it is needed, but its number is taken.
  EXPECT_EQ(folder.Keep(KeptKind::kFromRadio, "/dev/ttyS0", "OFF", "x").path,
            path + "/20240501T143005Z_from-radio_ttyS0_OFF_2.QLX");

  testing::internal::CaptureStderr();
  WriteRescueCopy();
  WriteRescueCopy();  // once only
  const std::string said = testing::internal::GetCapturedStderr();
  std::vector<KeptCopy> listed = folder.List();
  ASSERT_EQ(listed.size(), 2u);
  // The list begins with the highest number, so the rescue copy comes last: it took number 1 when
  // it was armed, though it was written after number 2.
  const KeptCopy& copy = listed.back();
  EXPECT_EQ(copy.kind, "recovery");
  EXPECT_EQ(copy.source, "BOAT.QLX");
  EXPECT_EQ(copy.number, 1);
  EXPECT_EQ(temp.Read("state/" + copy.name), "latest");
  EXPECT_EQ(said, "sw7240: the unsaved changes are kept in " + copy.path + "\n");
  // The stale file under the same temporary name must not stop the rescue, and must not be left
  // behind either.
  EXPECT_FALSE(std::filesystem::exists(path + "/" + planted));

  ASSERT_EQ(folder.ArmRescueCopy("BOAT.QLX", "0123456789", "x"), "");
  // Once disarmed, as after a save, the write does nothing and the count stays at two.
  StateFolder::DisarmRescueCopy();
  WriteRescueCopy();
  EXPECT_EQ(folder.List().size(), 2u);
}

// A crash says what Ctrl+C says when the folder cannot be used.
TEST(StateFolderTest, ACrashWithAnUnusableFolderSaysWhy) {
  TempDir temp;
  SteadyClock clock;
  const std::string path = temp.Write("not-a-folder", "x");
  StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
  // A failed arming still leaves something behind: the reason, which WriteRescueCopy prints in
  // place of the path.
  const std::string problem = folder.ArmRescueCopy("BOAT.QLX", "OFF", "edits");
  EXPECT_EQ(problem, "the state folder " + path + " is not a folder");
  testing::internal::CaptureStderr();
  WriteRescueCopy();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "sw7240: the unsaved changes could not be kept: " + problem + "\n");
}

// Listings that fail (as readdir does on a 32-bit system meeting a large inode number) are
// told, never taken for an empty folder.
TEST(StateFolderTest, AListingThatFailsIsToldNotTakenForEmpty) {
  TempDir temp;
  SteadyClock clock;
  const std::string path = temp.MakeDir("state");
  // 203 copies, three over the limit, so a Keep that could list the folder would have to prune.
  for (size_t i = 0; i < StateFolder::kMostCopies + 3; ++i) {
    temp.Write("state/20240101T000000Z_recovery_A.QLX_OFF_" + std::to_string(i + 1) + ".QLX", "");
  }
  const int status = test::RunWithFailingListings(EOVERFLOW, [&] {
    StateFolder folder(Environment({{"SW7240_STATE", path}}), clock);
    std::string problem;
    const bool listed =
        folder.List(&problem).empty() && problem == "cannot read the state folder " + path +
                                                        ": Value too large for defined data type";
    // Keeping does not depend on the listing: the copy is written and has a path, and the failure
    // shows up only as a notice that nothing was pruned.
    const KeepResult kept = folder.Keep(KeptKind::kRecovery, "BOAT.QLX", "OFF", "edits");
    const std::vector<std::string> notices = folder.TakeNotices();
    return listed && !kept.path.empty() && notices.size() == 1 &&
           notices[0] == "cannot list the state folder " + path +
                             ": Value too large for defined data type; no old copy was "
                             "removed from it";
  });
  if (status == 2) GTEST_SKIP() << "the kernel refused the seccomp filter";
  EXPECT_EQ(status, 0);
  // The 203 planted copies and the new one are there, counted outside the run in which listings
  // fail.
  EXPECT_EQ(CopiesIn(path), StateFolder::kMostCopies + 4);  // nothing pruned blind
}

TEST(TemporaryFilesTest, LeftoversOfGoneProcessesGoOthersStay) {
  TempDir temp;
  const std::string mine = TemporaryName("BOAT.QLX");
  EXPECT_TRUE(IsTemporaryName(mine));
  EXPECT_EQ(mine.rfind(".BOAT.QLX.sw7240.", 0), 0u);
  const std::string gone = test::TemporaryNameOf("BOAT.QLX", test::GoneProcess());
  std::string otherHost = gone;
  // Puts other text at the start of the host part, right after the eight characters of ".sw7240.".
  // The process id is the one that is gone here, but on another machine it may belong to a running
  // program, so the file must stay.
  otherHost.insert(otherHost.find(".sw7240.") + 8, "elsewhere");
  const std::string living = test::TemporaryNameOf("BOAT.QLX", getppid());
  const std::string plain = ".BOAT.QLX.123.tmp";  // not of this form: nobody's to remove
  for (const std::string& name : {mine, gone, otherHost, living, plain}) temp.Write(name, "x");
  // RemoveLeftovers works on an open folder and not on a path; the caller closes the descriptor.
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
