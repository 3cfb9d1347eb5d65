// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/failing_listing.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::TempDir;

// Replaces every "$T" with the temporary folder.
std::string WithTemp(std::string text, const TempDir& temp) {
  // Each pass searches again from the start of the text, so the loop ends only because the
  // temporary folder's own path contains no "$T". A map such as "A=$T;B=$T/d1" takes two
  // replacements.
  for (size_t at; (at = text.find("$T")) != std::string::npos;) text.replace(at, 2, temp.path());
  return text;
}

// Asks about the letters in order from A to Z, so the result is sorted whatever the order of the
// map: "Z=$T/missing" gives "CZ". The expected strings in the table must be sorted too.
std::string Mapped(const DosFiles& files) {
  std::string out;
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (files.DriveExists(c)) out.push_back(c);
  }
  return out;
}

// C turns up in every row, even for an empty map, because it stands for the root of the POSIX tree
// unless an entry gives it another root. The current drive is the one whose root holds the working
// directory most closely: in $T/d1/d2 the roots "/", $T and $T/d1 all fit, and B at $T/d1 wins.
TEST(DriveMapTest, DrivesCurrentDriveAndIgnoredEntries) {
  struct Case {
    const char* map;
    const char* cwd;
    const char* mapped;
    char current;
    const char* currentPosix;  // current directory of the current drive
    // Entries handed back as written and in map order. The empty piece between two semicolons is
    // not reported, while "E=", a letter without a root, is.
    std::vector<std::string> ignored;
  };
  const Case cases[] = {
      {"", "$T/d1", "C", 'C', "$T/d1", {}},
      {"A=$T", "$T/d1", "AC", 'A', "$T/d1", {}},
      {"A=$T;B=$T/d1", "$T/d1/d2", "ABC", 'B', "$T/d1/d2", {}},  // longest root wins
      {"A=$T;B=$T/d1", "$T/d1x", "ABC", 'A', "$T/d1x", {}},      // d1 is not a prefix of d1x
      {"a=$T/d1/;", "$T/d1", "AC", 'A', "$T/d1", {}},
      {" g = $T/d1/../d1 ", "$T/d1/d2", "CG", 'G', "$T/d1/d2", {}},
      {"C=$T/d1", "/", "C", 'C', "$T/d1", {}},  // working directory on no drive: C at its root
      {"A=$T;A=$T/d1", "$T/d1", "AC", 'A', "$T/d1", {}},  // a letter named twice: the last
      {"A=relative;1=/x;AB=/x;=/x;D;E=;;F=$T",
       "$T",
       "CF",
       'F',
       "$T",
       {"A=relative", "1=/x", "AB=/x", "=/x", "D", "E="}},
      {"Z=$T/missing", "$T", "CZ", 'C', "$T", {}},  // a missing root is still a drive
  };
  TempDir temp;
  temp.MakeDir("d1/d2");
  // Shares its first characters with d1, so a drive choice that compared plain text instead of
  // whole path components would put $T/d1x on B.
  temp.MakeDir("d1x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    DosFiles files(WithTemp(c.map, temp), WithTemp(c.cwd, temp));
    EXPECT_EQ(Mapped(files), c.mapped);
    EXPECT_EQ(files.CurrentDrive(), c.current);
    EXPECT_EQ(files.PosixDirectory(), WithTemp(c.currentPosix, temp));
    EXPECT_EQ(files.IgnoredDriveEntries(), c.ignored);
  }
}

TEST(DriveMapTest, ProcessLayerStartsInTheWorkingDirectory) {
  TempDir temp;
  temp.MakeDir("d1");
  // The working directory belongs to the whole process, so it is saved here and put back for the
  // tests that run later.
  const std::string before = std::filesystem::current_path().string();
  std::filesystem::current_path(temp / "d1");
  const DosFiles files = MakeProcessDosFiles(WithTemp("A=$T", temp).c_str());
  const DosFiles plain = MakeProcessDosFiles(nullptr);
  // Put back before the checks, which thereby also show that both objects keep the folder they
  // were built in rather than asking the process again.
  std::filesystem::current_path(before);
  EXPECT_EQ(files.DisplayDirectory(), "A:\\d1");
  EXPECT_EQ(plain.PosixDirectory(), temp / "d1");
  EXPECT_EQ(plain.CurrentDrive(), 'C');
}

// The tree that the path tests share. BOAT.QLX and boat.qlx differ only in case, so the file
// system under the temporary folder must tell cases apart; otherwise the second write would
// replace the first and the spelling rows of Resolve would fail.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp.Write("Dir/Sub/file.txt", "x");
    temp.Write("Case/BOAT.QLX", "upper");
    temp.Write("Case/boat.qlx", "lower");
    temp.Write("top.qlx", "t");
    temp.MakeDir("Empty");
  }
  TempDir temp;
};

TEST_F(DosPathTest, Resolve) {
  struct Case {
    const char* dos;
    // In this table 64 stands for a name that cannot be valid, 76 for a folder on the way that is
    // missing or is no folder, 68 for a letter without a drive and 71 for a drive whose root is
    // missing.
    int error;
    const char* posix;  // "$T/..." or "/dev/null"
    bool exists;
  };
  const Case cases[] = {
      {"Sub\\FILE.TXT", 0, "$T/Dir/Sub/file.txt", true},
      {"\\dir\\sub\\file.txt", 0, "$T/Dir/Sub/file.txt", true},
      {"A:/DIR/Sub/file.TXT", 0, "$T/Dir/Sub/file.txt", true},
      {"a:sub", 0, "$T/Dir/Sub", true},
      {".\\Sub\\.\\..\\Sub\\\\file.txt", 0, "$T/Dir/Sub/file.txt", true},
      {"..\\..\\..\\..\\TOP.QLX", 0, "$T/top.qlx", true},  // ".." stops at the drive root
      {"\\", 0, "$T", true},
      {"A:", 0, "$T/Dir", true},
      {"New.QLX", 0, "$T/Dir/New.QLX", false},  // a new name keeps its spelling
      {"\\case\\boat.qlx", 0, "$T/Case/boat.qlx", true},
      {"\\case\\BOAT.QLX", 0, "$T/Case/BOAT.QLX", true},
      {"\\case\\Boat.Qlx", 0, "$T/Case/BOAT.QLX", true},  // no exact spelling: first in byte order
      {"nul", 0, "/dev/null", true},
      {"\\EMPTY\\NUL", 0, "/dev/null", true},
      {"\\Missing\\nul", 76, "", false},
      {"Missing\\x.qlx", 76, "", false},
      {"Sub\\file.txt\\x", 76, "", false},  // a file used as a directory
      {"*.QLX", 64, "", false},
      {"Sub\\f?le.txt", 64, "", false},
      {"", 64, "", false},
      {"1:x", 64, "", false},
      {"Q:x", 68, "", false},
      {"M:x", 71, "", false},  // the drive's root is missing
  };
  // Starting in $T/Dir makes A current at \Dir, so "a:sub" means $T/Dir/Sub. The four ".." before
  // TOP.QLX need one step to reach the root, and the other three stay there. M is mapped to a
  // folder that is not created, which separates 71 from the 68 of the unmapped Q.
  DosFiles files(WithTemp("A=$T;M=$T/none", temp), temp / "Dir");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    ResolvedPath out;
    EXPECT_EQ(files.Resolve(c.dos, out), c.error);
    // After an error the result is not looked at, so the last two columns of such rows carry no
    // meaning.
    if (c.error != 0) continue;
    EXPECT_EQ(out.posix, WithTemp(c.posix, temp));
    EXPECT_EQ(out.exists, c.exists);
    EXPECT_EQ(out.isNul, std::string(c.posix) == "/dev/null");
  }
  ResolvedPath out;
  // The explicit length keeps the zero byte and the "b" behind it; built from the bare literal the
  // string would stop at "a", an ordinary new name.
  EXPECT_EQ(files.Resolve(std::string("a\0b", 3), out), 64);
  EXPECT_EQ(files.Resolve("\\" + std::string(300, 'n'), out), 64);
}

TEST_F(DosPathTest, DrivesAndCurrentDirectories) {
  // The steps below build on one another: each check counts on the directories and the current
  // drive left by the lines before it. Dir lies under A's root but not under B's, so A starts in
  // \Dir and B at its root.
  DosFiles files(WithTemp("A=$T;B=$T/Case", temp), temp / "Dir");
  EXPECT_EQ(files.CurrentDirectory(), "\\Dir");
  EXPECT_EQ(files.CurrentDirectory('b'), "\\");
  EXPECT_EQ(files.DisplayDirectory(), "A:\\Dir");

  EXPECT_EQ(files.ChangeDirectory("SUB"), 0);
  EXPECT_EQ(files.DisplayDirectory(), "A:\\Dir\\Sub");  // the spelling on disk
  EXPECT_EQ(files.PosixDirectory(), temp / "Dir/Sub");
  // Four changes that must fail, for a file, a missing name, the null device and an unmapped
  // drive. The check after them shows that the directory stayed \Dir\Sub.
  EXPECT_EQ(files.ChangeDirectory("file.txt"), 76);
  EXPECT_EQ(files.ChangeDirectory("nowhere"), 76);
  EXPECT_EQ(files.ChangeDirectory("nul"), 76);
  EXPECT_EQ(files.ChangeDirectory("Q:\\"), 68);
  EXPECT_EQ(files.CurrentDirectory(), "\\Dir\\Sub");
  // Two of the four steps climb from \Dir\Sub to the root; the other two have nowhere to go and
  // still succeed.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(files.ChangeDirectory(".."), 0);
  EXPECT_EQ(files.CurrentDirectory(), "\\");

  // Another drive's directory changes without changing the current drive.
  EXPECT_EQ(files.ChangeDirectory("C:" + temp.path() + "/Dir"), 0);
  EXPECT_EQ(files.CurrentDrive(), 'A');
  // C is not in the map, so its root is "/" and the temporary folder's full path serves as a path
  // on it, forward slashes included.
  EXPECT_EQ(files.PosixDirectory('C'), temp / "Dir");

  EXPECT_FALSE(files.SelectDrive('Q'));
  EXPECT_EQ(files.CurrentDrive(), 'A');
  EXPECT_TRUE(files.SelectDrive('c'));
  EXPECT_EQ(files.CurrentDrive(), 'C');
  ResolvedPath out;
  EXPECT_EQ(files.Resolve("Sub\\file.txt", out), 0);  // C's own current directory
  EXPECT_EQ(out.posix, temp / "Dir/Sub/file.txt");
  // Still the root that the ".." steps reached: A keeps its directory while C is current.
  EXPECT_EQ(files.CurrentDirectory('A'), "\\");

  EXPECT_EQ(files.CheckDrive('A'), 0);
  // An unmapped letter gives 71 here, the same as a missing root, although ChangeDirectory answers
  // 68 for it.
  EXPECT_EQ(files.CheckDrive('Q'), 71);
  DosFiles missing(WithTemp("M=$T/none", temp), temp.path());
  EXPECT_EQ(missing.CheckDrive('M'), 71);
}

TEST(WildcardTest, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The rows fit a rule that splits pattern and name at their last dot and compares the two parts
  // separately, ignoring case. "boat.v2.qlx" is "boat.v2" plus "qlx", so "*.QLX" takes it; "*" has
  // no extension part, so it takes README but not boat.qlx. A "?" may match nothing only where its
  // part of the name has run out: "A?B" fails on "AB" because the "?" uses up the B.
  const Case cases[] = {
      {"*.*", "boat.qlx", true},
      {"*.*", "README", true},
      {"*.*", ".profile", true},
      {"*.QLX", "boat.qlx", true},
      {"*.QLX", "boat.qlxx", false},
      {"*.QLX", "boat.v2.qlx", true},
      {"*.QLX", "qlx", false},
      {"*", "README", true},
      {"*", "boat.qlx", false},
      {"*.", "README", true},
      {"*.", "a.b", false},
      {"B?AT.*", "boat.txt", true},
      {"BOAT?.QLX", "boat.qlx", true},  // "?" matches nothing at the end of a part
      {"B?.QLX", "boat.qlx", false},
      {"A?B", "AB", false},
      {"*AT.QLX", "boat.qlx", true},
      {"b*t.q*", "BOAT.QLX", true},
      {"*.Q?X", "a.qlx", true},
      {"*.?", "a.", true},
      {"BOAT.QLX", "Boat.Qlx", true},
      {"BOAT.QLX", "boat.qlx.bak", false},
      {"*b*", "abc", true},
      {"*b*", "acd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
  // Long names with many stars stay cheap.
  EXPECT_FALSE(MatchesPattern(std::string(80, '*') + "x.*", std::string(255, 'a')));
}

TEST(ErrorNumberTest, ErrnoToProgramNumbers) {
  struct Case {
    int err;
    ErrorKind kind;
    // Tells a missing folder from a missing file: ENOENT, the one errno listed twice, becomes 76
    // with it and 53 without.
    bool directory;
    int number;
  };
  const Case cases[] = {
      {0, ErrorKind::kFile, false, 0},
      {ENOENT, ErrorKind::kFile, false, 53},
      {ENOENT, ErrorKind::kFile, true, 76},
      {ENOTDIR, ErrorKind::kFile, false, 76},
      {EACCES, ErrorKind::kFile, false, 70},
      {EPERM, ErrorKind::kFile, false, 70},
      {EROFS, ErrorKind::kFile, false, 70},
      {ENOSPC, ErrorKind::kFile, false, 61},
      {EDQUOT, ErrorKind::kFile, false, 61},
      {EFBIG, ErrorKind::kFile, false, 61},
      {EMFILE, ErrorKind::kFile, false, 67},
      {ENFILE, ErrorKind::kFile, false, 67},
      {ENAMETOOLONG, ErrorKind::kFile, false, 64},
      {EEXIST, ErrorKind::kFile, false, 58},
      {EIO, ErrorKind::kFile, false, 57},
      {ENXIO, ErrorKind::kDevice, false, 68},
      {ENODEV, ErrorKind::kFile, false, 68},
      {EISDIR, ErrorKind::kFile, false, 75},
      {ELOOP, ErrorKind::kFile, false, 75},
      {EBUSY, ErrorKind::kDevice, false, 57},
      {ETIMEDOUT, ErrorKind::kDevice, false, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumber(c.err, c.kind, c.directory), c.number) << "errno " << c.err;
  }
}

// A listing that takes a few entries looks only at those: the filter learns each entry's
// kind from the directory (a link as what it leads to), and only what it keeps gets a time.
TEST_F(DosPathTest, AFilteredListingExaminesWhatItKeeps) {
  temp.Write("Dir/a.qlx", "x");
  temp.Write("Dir/b.txt", "");
  temp.MakeDir("Dir/Sub");
  // Link targets are relative, so they are looked up from the folder that holds the link, here
  // Dir.
  ASSERT_EQ(symlink("Sub", (temp / "Dir/ToSub").c_str()), 0);
  ASSERT_EQ(symlink("a.qlx", (temp / "Dir/ToFile").c_str()), 0);
  ASSERT_TRUE(temp.SetModified("Dir/a.qlx", 1993, 5, 21, 14, 7, 36));
  DosFiles files(WithTemp("A=$T", temp), temp.path());
  ASSERT_EQ(files.ChangeDirectory("dir"), 0);
  // Notes each name the filter is asked about with the kind it was told, so the comparison below
  // also proves that "." is not offered.
  std::map<std::string, bool> asked;
  std::vector<DosEntry> entries;
  ASSERT_EQ(files.ReadDirectory(entries,
                                [&](std::string_view name, bool isDirectory) {
                                  asked[std::string(name)] = isDirectory;
                                  return isDirectory || name.ends_with(".qlx");
                                }),
            0);
  EXPECT_EQ(asked, (std::map<std::string, bool>{{"..", true},
                                                {"ToFile", false},
                                                {"ToSub", true},
                                                {"Sub", true},
                                                {"a.qlx", false},
                                                {"b.txt", false}}));
  std::map<std::string, int> years;
  for (const DosEntry& e : entries) years[e.name] = e.year;
  // The four kept are "..", Sub and ToSub as folders and a.qlx by its ending; ToFile leads to
  // a.qlx but is judged by its own name.
  EXPECT_EQ(years.size(), 4u);
  EXPECT_EQ(years["a.qlx"], 1993);
  // The link was made during this test, so any real time is recent; a year left at zero would fail
  // here.
  EXPECT_GT(years["ToSub"], 2000);
}

TEST_F(DosPathTest, DirectoryListing) {
  temp.Write("Dir/Big.QLX", std::string(1170, 'x'));
  ASSERT_TRUE(temp.SetModified("Dir/Big.QLX", 1993, 5, 21, 14, 7, 36));

  DosFiles files(WithTemp("A=$T", temp), temp.path());
  std::vector<DosEntry> entries;
  ASSERT_EQ(files.ReadDirectory(entries), 0);
  std::vector<std::string> names;
  // A slash marks folders, so one comparison covers both names and kinds. The names are sorted
  // first because the listing promises no order.
  for (const DosEntry& e : entries) names.push_back(e.name + (e.isDirectory ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Case/", "Dir/", "Empty/", "top.qlx"}));  // no ".."

  ASSERT_EQ(files.ChangeDirectory("dir"), 0);
  // Reuses the vector of the first listing: entries left over from the root, such as Case, would
  // spoil the comparison below.
  ASSERT_EQ(files.ReadDirectory(entries), 0);
  names.clear();
  // Points into entries, so it may be used only until the vector is filled again by the last
  // ReadDirectory of this test.
  const DosEntry* big = nullptr;
  for (const DosEntry& e : entries) {
    names.push_back(e.name + (e.isDirectory ? "/" : ""));
    if (e.name == "Big.QLX") big = &e;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"../", "Big.QLX", "Sub/"}));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->size, 1170u);
  EXPECT_EQ(
      std::vector<int>({big->year, big->month, big->day, big->hour, big->minute, big->second}),
      std::vector<int>({1993, 5, 21, 14, 7, 36}));

  // Mode 0300 keeps write and search permission and takes away reading alone, so the folder can
  // still be entered but not listed.
  ASSERT_EQ(chmod((temp / "Dir").c_str(), 0300), 0);  // not readable
  if (access((temp / "Dir").c_str(), R_OK) != 0) {    // root reads everything
    EXPECT_EQ(files.ReadDirectory(entries), 70);
  }
}

TEST_F(DosPathTest, OnlyRegularFilesOpenForReading) {
  // A plain open of a FIFO for reading waits for a writer, and none comes here, so an open that
  // did not guard against this would hang the test instead of returning 75.
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
  DosFiles files(WithTemp("A=$T", temp), temp.path());
  struct Case {
    const char* dos;
    int error;
  };
  // The null device opens under its DOS name, but the same device reached as a path on C is
  // refused like the FIFO and the folder.
  const Case cases[] = {
      {"top.qlx", 0}, {"TOP.QLX", 0},        {"nul", 0},      {"Dir", 75},
      {"fifo", 75},   {"C:\\dev\\null", 75}, {"missing", 53}, {"none\\x", 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    FileDescriptor fd;
    EXPECT_EQ(files.OpenForReading(c.dos, fd), c.error);
    // A refused open must leave the descriptor closed; it is declared inside the loop so that no
    // row inherits an open one.
    EXPECT_EQ(fd.IsOpen(), c.error == 0);
  }
}

// The kernel's rule for protected symbolic links, kept by the program's own following too: in
// a sticky folder that everyone may write, a link is followed only when it belongs to the user
// or to the folder's owner. Links of another user need root to make.
TEST_F(DosPathTest, LinksInASharedStickyFolderFollowTheKernelsRule) {
  const std::string target = temp.Write("private/target.qlx", "mine");
  ASSERT_EQ(chmod((temp / "private").c_str(), 0700), 0);
  DosFiles files("A=" + temp.path(), temp.path());
  struct Case {
    const char* folder;
    mode_t mode;
    uid_t folderOwner, linkOwner;  // 0: the user's own (the test's)
    bool followed;
  };
  const uid_t nobody = 65534;
  const uid_t self = geteuid();
  std::vector<Case> cases = {{"own-link", 01777, self, self, true}};
  if (self == 0) {
    // "their-link" is the refused case, and each row after it changes one condition: the folder
    // belongs to the link's owner, the sticky bit is gone, or others may not write (01775 lacks
    // the last write bit of 01777).
    cases.insert(cases.end(), {
                                  {"their-link", 01777, self, nobody, false},
                                  {"their-folder", 01777, nobody, nobody, true},
                                  {"not-sticky", 0777, self, nobody, true},
                                  {"not-for-all", 01775, self, nobody, true},
                              });
  }
  for (const Case& c : cases) {
    const std::string folder = temp.MakeDir(c.folder);
    const std::string link = folder + "/out.csv";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // Changes the owner of the link itself, where chown would follow it and change the target. The
    // group value -1 leaves the group as it is.
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
    // Sets the exact mode, since the umask can take bits away when a folder is created but does
    // not affect chmod.
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    const std::string dosPath = std::string("A:\\") + c.folder + "\\out.csv";
    const int replaced = files.ReplaceFile(dosPath, "theirs");
    FileDescriptor fd;
    const int opened = files.OpenDirect(dosPath, false, fd);
    if (c.followed) {
      EXPECT_EQ(replaced, 0) << c.folder;
      EXPECT_EQ(opened, 0) << c.folder;
      // The save above went through the link and changed the target, so its text is put back for
      // the rows that expect to find it untouched.
      temp.Write("private/target.qlx", "mine");
      continue;
    }
    EXPECT_EQ(replaced, 70) << c.folder;
    EXPECT_EQ(FailureDetail(), "the symbolic link " + link + " belongs to nobody, in " + folder +
                                   ", a sticky folder that others can write: it is not "
                                   "followed, and nothing was written");
    EXPECT_EQ(opened, 70) << c.folder;
    EXPECT_EQ(temp.Read("private/target.qlx"), "mine") << c.folder;
    // The link is the only entry the folder should hold; a leftover temporary file would make the
    // count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary file was left in " << folder;
  }
  // Comes after the loop, so the row with the user's own link is checked for every user before the
  // test is marked as skipped.
  if (self != 0) GTEST_SKIP() << "not root: links of another user cannot be made";
}

// A folder that cannot be read to its end: the name looked for is not "missing", and a save
// that cannot list its folder for leftovers still saves, and says so.
TEST_F(DosPathTest, AFolderThatCannotBeListedIsAnError) {
  const std::string root = temp.path();
  // The checks inside are joined into one bool, and their result comes back as a status, 0 when
  // all of them held. The && chain also fixes the order: FailureDetail has to be read right after
  // the call it describes.
  const int status = test::RunWithFailingListings(EOVERFLOW, [&] {
    DosFiles files("A=" + root, root);
    // Neither part is spelled as on disk, so the folder must be listed to find it. The listing of
    // the root already fails, which gives 75 rather than the 76 of a missing folder.
    ResolvedPath resolved;
    const bool found = files.Resolve("A:\\CASE\\Boat.Qlx", resolved) == 75 &&
                       FailureDetail() == "cannot read the folder " + root +
                                              ": Value too large for defined data type";
    const bool saved = files.ReplaceFile("A:\\top.qlx", "new") == 0;
    // Taken right after the save, which succeeds with exactly one notice. The last Resolve then
    // finds top.qlx without an error, as its exact spelling needs no listing, and the earlier
    // failure text is gone.
    const std::vector<std::string> notices = files.TakeNotices();
    return found && saved && notices.size() == 1 &&
           notices[0] == "cannot list the folder " + root +
                             "/: Value too large for defined data type; temporary files that "
                             "interrupted saves left there were not removed" &&
           files.Resolve("A:\\top.qlx", resolved) == 0 && FailureDetail().empty();
  });
  if (status == 2) GTEST_SKIP() << "the kernel refused the seccomp filter";
  EXPECT_EQ(status, 0);
  // Read back outside the failing listings, to show that the save reached the disk and did not
  // merely return 0.
  EXPECT_EQ(temp.Read("top.qlx"), "new");
}

}  // namespace
}  // namespace sw7240
