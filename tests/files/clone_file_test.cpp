// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/clone_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/definition_data.h"
#include "base/hex.h"
#include "platform/state_folder.h"
#include "support/fakes.h"
#include "support/leftovers.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::Harness;
using test::TempDir;

// 29 blocks of 16 bytes make the 464 bytes of the image.
constexpr int kBlocks = 29;

// Byte i is i * multiplier + offset, cut to 8 bits: with 13 and 5 the bytes run 5, 18, 31 and so
// on. Neighbouring bytes differ, so a shifted or misplaced block does not go unnoticed.
Bytes Pattern(int multiplier, int offset) {
  Bytes bytes;
  for (int i = 0; i < 464; ++i) bytes.push_back(static_cast<char>((i * multiplier + offset) & 255));
  return bytes;
}

// The image as the program builds it, filled with a pattern.
MemoryImage PatternImage(int multiplier, int offset) {
  MemoryImage image;
  DefinitionReader map(DefinitionTableText("memory_map"));
  // The memory map gives the image its blocks before SetRaw fills in their contents.
  ReadMemoryMap(map, image);
  image.SetRaw(Pattern(multiplier, offset));
  return image;
}

// In memory before a load, and what the files hold.
const MemoryImage& Before() {
  // Built once, on first use, and then shared; tests that change an image work on a copy. Its
  // pattern differs from InFile's in every block, so each block shows whether a load stored it.
  static const MemoryImage image = PatternImage(7, 3);
  return image;
}
const MemoryImage& InFile() {
  static const MemoryImage image = PatternImage(13, 5);
  return image;
}

// Splits the text of a good file into lines without their ends. Index 0 is the header and index n
// the record of the nth block, which the edits in LoadContents count on. The loop needs each line,
// the last included, to end in CR LF.
std::vector<std::string> FileLines() {
  std::vector<std::string> lines;
  const std::string text = CloneFileText(InFile(), "14280001");
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Puts `end` after each line, the last one too.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// The image after a load that stored the first `blocks` blocks of the file.
Bytes FirstBlocks(int blocks) {
  // For 10 blocks, the first 160 bytes come from the file and the other 304 are as they were
  // before the load.
  return InFile().Raw().substr(0, static_cast<size_t>(blocks) * 16) +
         Before().Raw().substr(static_cast<size_t>(blocks) * 16);
}

// Runs `body` in a child process that has no right to ignore file permissions (root gives it
// up); the result is the child's exit status.
int InChild(const std::function<int()>& body, bool unprivileged = false) {
  // Limits and user changes made in the child do not reach the test process. A result of -1 means
  // the fork or wait failed or a signal ended the child.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // 250 reports a failed setup and matches none of the error numbers expected here.
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(250);
    // _exit skips destructors and exit handlers, so the child does not delete the temporary folder
    // its parent is still using. Only the low 8 bits of the result arrive, enough for the error
    // numbers.
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CloneFileTest : public ::testing::Test {
 protected:
  void SetUp() override { h.UseFiles("A=" + temp.path(), temp.path()); }
  // Reads into `image`; `reading` tells whether the file was opened and read.
  int Load(const std::string& name) {
    // Cleared on each call so that an earlier load's callback does not count for this one.
    reading = false;
    return ReadCloneFile(h.state.files(), name, "14280001", image, [this] { reading = true; })
        .error;
  }
  int Save(const std::string& name) { return SaveTelling(name).error; }
  // Returns the whole result, for tests that also look at the notice; Save keeps only the error
  // number.
  CloneFileResult SaveTelling(const std::string& name) {
    return WriteCloneFile(h.state.files(), h.state.platform.stateFolder, name, "14280001", image);
  }
  // Names in the folder, to see that no temporary file was left behind.
  std::vector<std::string> Names(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(temp / relative)) {
      names.push_back(e.path().filename().string());
    }
    // directory_iterator gives names in no particular order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir temp;
  Harness h;
  MemoryImage image = Before();
  bool reading = false;
};

TEST_F(CloneFileTest, LoadContents) {
  const std::vector<std::string> lines = FileLines();
  const std::string good = JoinLines(lines);
  // A good file with one line replaced; index 0 is the header.
  auto with = [&](size_t index, const std::string& line) {
    std::vector<std::string> l = lines;
    l[index] = line;
    return JoinLines(l);
  };
  std::string lower = good;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string spaced;
  for (const std::string& l : lines) spaced += "  " + l + "   \r\n";
  std::vector<std::string> swapped = lines;
  std::swap(swapped[2], swapped[3]);
  // The header and ten records.
  const std::vector<std::string> firstTen(lines.begin(), lines.begin() + 11);
  // The length is given because the zero bytes inside would otherwise end the string early.
  std::string binary("1428\0\0\xFF\xFE\n\x80\x1A\0", 13);

  struct Case {
    const char* what;
    std::string content;
    int result;
    Bytes image;
  };
  // Loading is all or nothing for bad content: even with 29 good records before the fault, error
  // 78 leaves the image untouched. A file that merely ends early is accepted and stores the blocks
  // it has. In the short record, 36 characters are 6 of address and length plus 30 digits, or 15
  // bytes instead of 16.
  const Case cases[] = {
      {"as written", good, 0, InFile().Raw()},
      {"lower-case digits", lower, 0, InFile().Raw()},
      {"spaces around lines", spaced, 0, InFile().Raw()},
      {"LF line ends", JoinLines(lines, "\n"), 0, InFile().Raw()},
      {"last line without line end", good.substr(0, good.size() - 2), 0, InFile().Raw()},
      {"end mark after the last line", good + "\x1A", 0, InFile().Raw()},
      {"end mark ending the last line", good.substr(0, good.size() - 2) + "\x1A", 0,
       InFile().Raw()},
      {"early end after 10 blocks", JoinLines(firstTen), 0, FirstBlocks(10)},
      {"header only", lines[0] + "\r\n", 0, Before().Raw()},
      {"empty file", "", 0, Before().Raw()},
      {"header of another version", with(0, "14280002"), 78, Before().Raw()},
      {"empty header line", with(0, ""), 78, Before().Raw()},
      {"block 3 before block 2", JoinLines(swapped), 78, Before().Raw()},
      {"one byte short", with(1, lines[1].substr(0, 36)), 78, Before().Raw()},
      {"one byte long", with(1, lines[1] + "00"), 78, Before().Raw()},
      {"empty line among records", with(5, ""), 78, Before().Raw()},
      {"record after the last block", good + lines[29] + "\r\n", 78, Before().Raw()},
      {"non-hex data digit", with(2, lines[2].substr(0, 20) + "G" + lines[2].substr(21)), 78,
       Before().Raw()},
      {"non-hex address digit", with(1, "00 0" + lines[1].substr(4)), 78, Before().Raw()},
      {"tab inside a record", with(1, lines[1] + "\t"), 78, Before().Raw()},
      {"lone CR inside a record", with(1, lines[1].substr(0, 10) + "\r" + lines[1].substr(10)), 78,
       Before().Raw()},
      {"two end marks", good + "\x1A\x1A", 78, Before().Raw()},
      {"long line", lines[0] + "\r\n" + std::string(100000, '0') + "\r\n", 78, Before().Raw()},
      {"binary bytes", binary, 78, Before().Raw()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    temp.Write("case.qlx", c.content);
    // Earlier cases may have stored blocks, so each starts from the same image.
    image = Before();
    // The name on disk is lower-case, so this also covers finding a file whatever its case.
    EXPECT_EQ(Load("CASE.QLX"), c.result);
    EXPECT_TRUE(image.Raw() == c.image);
    // A load may change the bytes but not the division into blocks.
    EXPECT_EQ(image.Blocks().size(), static_cast<size_t>(kBlocks));
    // True for rejected content as well, since error 78 can only arise once the file has been
    // opened.
    EXPECT_TRUE(reading);
  }
}

TEST_F(CloneFileTest, LoadFailuresOfTheFileSystem) {
  temp.MakeDir("folder");
  ASSERT_EQ(mkfifo((temp / "pipe.qlx").c_str(), 0600), 0);  // no writer: a read would block
  struct Case {
    const char* name;
    int result;
  };
  // The number depends on what is missing: 53 the file, 76 its folder, 68 the drive. A folder,
  // pipe or device gives 75, and a wildcard in the name 64.
  const Case cases[] = {
      {"missing.qlx", 53},  {"none\\x.qlx", 76}, {"folder", 75},    {"pipe.qlx", 75},
      {"C:\\dev\\tty", 75}, {"*.qlx", 64},       {"Q:\\x.qlx", 68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.name), c.result);
    EXPECT_TRUE(image.Raw() == Before().Raw());
    EXPECT_FALSE(reading);  // failed at the open
  }
  // The null device reads as an empty file, which is a valid load that stores nothing.
  EXPECT_EQ(Load("nul"), 0);
  EXPECT_TRUE(image.Raw() == Before().Raw());
}

// A file past 4 GiB: the build's 64-bit offsets reach it on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "_FILE_OFFSET_BITS=64 is missing");
// The same for file times: a 32-bit time_t ends in January 2038.
static_assert(sizeof(time_t) == 8, "_TIME_BITS=64 is missing");

// The file is 4 GiB of zero bytes without a line end. The load has to give up on the overlong
// first line instead of gathering all of it in memory.
TEST_F(CloneFileTest, HugeFileEndsAtTheFirstLongLine) {
  const std::string path = temp / "huge.qlx";
  FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT, 0600));
  // off_t{4} makes the shift 64 bits wide; a plain int would overflow. Only the size is set, so
  // the data takes up no disk space where sparse files are supported.
  if (ftruncate(fd.Get(), off_t{4} << 30) != 0) GTEST_SKIP() << "no sparse files here";
  fd.Close();
  EXPECT_EQ(Load("huge.qlx"), 78);
  EXPECT_TRUE(image.Raw() == Before().Raw());
}

TEST_F(CloneFileTest, SaveWritesTheExactFormatAndReadsBack) {
  image = InFile();
  EXPECT_EQ(Save("Boat.QLX"), 0);
  const std::string bytes = temp.Read("Boat.QLX");  // a new file keeps the name as written
  // The header takes 8 characters and a line end, 10 bytes. Each of the 29 records takes 4 address
  // digits, 2 length digits, 32 data digits and a line end, 40 bytes: 10 + 29 * 40 = 1170.
  ASSERT_EQ(bytes.size(), 1170u);
  EXPECT_EQ(bytes.substr(0, 10), "14280001\r\n");
  EXPECT_EQ(bytes.substr(10, 40), "000010" + HexEncode(InFile().Raw().substr(0, 16)) + "\r\n");
  // The last record starts at 10 + 28 * 40 = 1130. Its address is 28 * 16 = 448, written 01C0, and
  // 10 is the length 16 in hex.
  EXPECT_EQ(bytes.substr(1130), "01C010" + HexEncode(InFile().Raw().substr(448)) + "\r\n");
  // Hex digits are written in upper case, although a load takes either.
  EXPECT_EQ(bytes.find_first_of("abcdef"), std::string::npos);

  image = Before();
  EXPECT_EQ(Load("BOAT.qlx"), 0);
  EXPECT_TRUE(image.Raw() == InFile().Raw());

  // Saving again under another spelling replaces the same file.
  image = Before();
  EXPECT_EQ(Save("BOAT.QLX"), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"Boat.QLX"});
  EXPECT_EQ(temp.Read("Boat.QLX"), CloneFileText(Before(), "14280001"));
}

// Saving through a link has to replace the file at the end of the chain. Renaming a new file over
// the link's own name would turn the link into a plain file and leave the target old.
TEST_F(CloneFileTest, SaveKeepsPermissionsAndSymbolicLinks) {
  temp.Write("real/target.qlx", "old");
  ASSERT_EQ(chmod((temp / "real/target.qlx").c_str(), 0640), 0);
  ASSERT_EQ(symlink("real/target.qlx", (temp / "link.qlx").c_str()), 0);
  ASSERT_EQ(symlink("link.qlx", (temp / "chain.qlx").c_str()), 0);

  EXPECT_EQ(Save("LINK.QLX"), 0);
  EXPECT_EQ(std::filesystem::read_symlink(temp / "link.qlx"), "real/target.qlx");
  EXPECT_EQ(temp.Read("real/target.qlx"), CloneFileText(Before(), "14280001"));
  struct stat st {};
  ASSERT_EQ(stat((temp / "real/target.qlx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  image = InFile();
  EXPECT_EQ(Save("chain.qlx"), 0);
  EXPECT_EQ(std::filesystem::read_symlink(temp / "chain.qlx"), "link.qlx");
  EXPECT_EQ(temp.Read("real/target.qlx"), CloneFileText(InFile(), "14280001"));
  // The target's folder is checked too, as a temporary file could have been left beside the target
  // rather than beside the link.
  EXPECT_EQ(Names("real"), std::vector<std::string>{"target.qlx"});

  ASSERT_EQ(symlink("real/new.qlx", (temp / "dangling.qlx").c_str()), 0);
  EXPECT_EQ(Save("dangling.qlx"), 0);  // the link's target is created
  EXPECT_EQ(temp.Read("real/new.qlx"), CloneFileText(InFile(), "14280001"));
}

TEST_F(CloneFileTest, SaveKeepsOwnerModeAttributesAndOtherLinks) {
  temp.Write("boat.qlx", "old");
  const std::string boat = temp / "boat.qlx";
  ASSERT_EQ(chmod(boat.c_str(), 0604), 0);
  // Only root can give a file to another user, so the owner is checked only in that case.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(boat.c_str(), 65534, 65534), 0);
  }
  // Not every file system takes user attributes; where setting one fails, its check below is left
  // out.
  const bool attributes = setxattr(boat.c_str(), "user.vessel", "Albatross", 9, 0) == 0;
  // A second name for the same file shows whether the save wrote in place or put a new file under
  // the name.
  ASSERT_EQ(link(boat.c_str(), (temp / "other-name.qlx").c_str()), 0);

  // A set-group-ID bit survives too: the owner is given before the mode.
  ASSERT_EQ(chmod(boat.c_str(), 02604), 0);
  EXPECT_EQ(Save("BOAT.QLX"), 0);
  struct stat st {};
  ASSERT_EQ(stat(boat.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02604u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  if (attributes) {
    char value[32] = {};
    EXPECT_EQ(getxattr(boat.c_str(), "user.vessel", value, sizeof value), 9);
    EXPECT_STREQ(value, "Albatross");
  }
  EXPECT_EQ(temp.Read("boat.qlx"), CloneFileText(Before(), "14280001"));
  EXPECT_EQ(temp.Read("other-name.qlx"), "old");  // the other link keeps the old content
  // The saved file is a new one with a single name, while other-name.qlx still leads to the old
  // one.
  EXPECT_EQ(st.st_nlink, 1u);
}

// Loads and saves remember the state of the file on disk. When a later save finds it different,
// the content about to be overwritten is first copied to the state folder and the notice says
// where.
TEST_F(CloneFileTest, SaveOverAFileChangedOnDiskKeepsWhatItHeld) {
  const std::string state = temp / "state";
  StateFolder folder(test::StateEnvironment(state), h.clock);
  h.state.platform.stateFolder = &folder;
  // Lists the folder afresh on each call, newest copy first, so index 0 is the one the latest save
  // made.
  auto kept = [&] { return folder.List(); };
  const std::string ours = CloneFileText(Before(), "14280001");
  const std::string theirs = CloneFileText(InFile(), "14280001");
  temp.Write("boat.qlx", ours);
  ASSERT_EQ(Load("boat.qlx"), 0);
  ASSERT_EQ(Save("boat.qlx"), 0);  // unchanged since read: nothing to keep
  EXPECT_TRUE(kept().empty());

  // Another program saves it the usual way (a new file renamed over it), then ours saves.
  temp.Write("new.tmp", theirs);
  // The rename puts a different file under the name, which the next save must notice.
  ASSERT_EQ(rename((temp / "new.tmp").c_str(), (temp / "boat.qlx").c_str()), 0);
  const CloneFileResult replacing = SaveTelling("boat.qlx");
  ASSERT_EQ(replacing.error, 0);
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_EQ(kept()[0].kind, "replaced");
  EXPECT_EQ(kept()[0].source, "boat.qlx");
  EXPECT_EQ(temp.Read("state/" + kept()[0].name), theirs);
  EXPECT_EQ(temp.Read("boat.qlx"), ours);
  EXPECT_EQ(replacing.notice,
            "boat.qlx had changed on disk since it was read or written here; what it held then "
            "is kept in " +
                kept()[0].path);
  // The previous save renewed what is remembered, so its own output does not count as a foreign
  // change.
  const CloneFileResult again = SaveTelling("boat.qlx");  // ours since: nothing more
  ASSERT_EQ(again.error, 0);
  EXPECT_EQ(again.notice, "");
  EXPECT_EQ(kept().size(), 1u);

  // Written in place (the same file, a later time), and a file never read or written here.
  { std::ofstream(temp / "boat.qlx", std::ios::binary | std::ios::trunc) << "scribbled"; }
  // The access time is left alone and the modification time set to a fixed far value, so the
  // change shows even if the write came within the same clock tick as the save.
  struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (temp / "boat.qlx").c_str(), later, 0), 0);
  ASSERT_EQ(Save("boat.qlx"), 0);
  ASSERT_EQ(kept().size(), 2u);
  EXPECT_EQ(temp.Read("state/" + kept()[0].name), "scribbled");
  EXPECT_EQ(kept()[0].dscId, "-");  // no clone data file
  temp.Write("never-read.qlx", theirs);
  ASSERT_EQ(Save("never-read.qlx"), 0);
  // The count stays at 2: a file with nothing remembered about it is overwritten without a copy or
  // an error.
  EXPECT_EQ(kept().size(), 2u);
}

// A temporary file's name carries the id of the process that made it. A save removes those whose
// process is gone and keeps those of a running one, which may still be writing. The parent process
// serves as the running one here.
TEST_F(CloneFileTest, SaveRemovesLeftoversOfKilledSavesWhichNoListShows) {
  const std::string gone = test::TemporaryNameOf("boat.qlx", test::GoneProcess());
  const std::string living = test::TemporaryNameOf("boat.qlx", getppid());
  temp.Write(gone, "half a save");
  temp.Write(living, "a save under way");
  std::vector<DosEntry> entries;
  // Directory lists leave out both temporary files, whether or not their process still runs.
  ASSERT_EQ(h.state.files().ReadDirectory(entries), 0);
  EXPECT_TRUE(entries.empty());
  ASSERT_EQ(Save("boat.qlx"), 0);
  // Saving cleared the dead process's file, left the living one's alone and left no temporary file
  // of its own.
  EXPECT_EQ(Names(), (std::vector<std::string>{living, "boat.qlx"}));
}

TEST_F(CloneFileTest, FailedSaveLeavesTheOldFile) {
  const std::string old = "the old file\r\n";
  temp.Write("boat.qlx", old);
  temp.MakeDir("folder");

  // The disk fills up half-way through the file.
  const int full = InChild([&] {
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the save can report.
    signal(SIGXFSZ, SIG_IGN);
    // 100 bytes end the 1170-byte file in the middle of its third record.
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 251;
    return Save("boat.qlx");
  });
  EXPECT_EQ(full, 61);
  EXPECT_EQ(temp.Read("boat.qlx"), old);
  EXPECT_EQ(Names(), (std::vector<std::string>{"boat.qlx", "folder"}));

  EXPECT_EQ(Save("none\\boat.qlx"), 76);
  EXPECT_EQ(Save("folder"), 75);
  // Output to the null device is dropped, and no file of that name appears in the list below.
  EXPECT_EQ(Save("nul"), 0);
  ASSERT_EQ(mkfifo((temp / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(Save("pipe"), 68);  // a device written directly; with no reader, never waiting
  ASSERT_EQ(unlink((temp / "pipe").c_str()), 0);
  EXPECT_EQ(Save("*.qlx"), 64);
  EXPECT_EQ(Names(), (std::vector<std::string>{"boat.qlx", "folder"}));

  // Without write permission: a read-only file, and a folder where no new file can be made.
  ASSERT_EQ(chmod(temp.path().c_str(), 0777), 0);
  temp.Write("ro/boat.qlx", old);
  temp.Write("locked/boat.qlx", old);
  ASSERT_EQ(chmod((temp / "ro").c_str(), 0777), 0);
  // The folder allows a new file to be renamed over this one, so the save has to respect the
  // file's own read-only mode by itself.
  ASSERT_EQ(chmod((temp / "ro/boat.qlx").c_str(), 0444), 0);
  ASSERT_EQ(chmod((temp / "locked/boat.qlx").c_str(), 0666), 0);
  // The opposite case: the file may be written, but its folder takes no new file. The old content
  // must survive here as well.
  ASSERT_EQ(chmod((temp / "locked").c_str(), 0555), 0);
  EXPECT_EQ(InChild([&] { return Save("ro\\boat.qlx"); }, true), 70);
  EXPECT_EQ(InChild([&] { return Save("locked\\boat.qlx"); }, true), 70);
  EXPECT_EQ(temp.Read("ro/boat.qlx"), old);
  EXPECT_EQ(temp.Read("locked/boat.qlx"), old);
  EXPECT_EQ(Names("ro"), std::vector<std::string>{"boat.qlx"});
  EXPECT_EQ(Names("locked"), std::vector<std::string>{"boat.qlx"});
}

// The command line arrives upper-cased; the file on disk may be spelt in any case.
TEST(StartUpFileTest, CommandLineFile) {
  struct Case {
    const char* commandLine;
    const char* diskName;
    std::string content;
    int lastError;
    const char* currentFileName;
    bool loaded;
  };
  // A name without an extension gets .QLX, while one with its own keeps it. When the file is
  // missing or its header is wrong, the error number waits in lastError and the current name stays
  // noname.qlx.
  const Case cases[] = {
      {"BOAT", "boat.qlx", CloneFileText(InFile(), "14280001"), 0, "BOAT.QLX", true},
      {"SUB\\BOAT.Q", "Sub/Boat.q", CloneFileText(InFile(), "14280001"), 0, "SUB\\BOAT.Q", true},
      {"BOAT", "other.qlx", "", 53, "noname.qlx", false},
      {"BOAT", "boat.qlx", "14280002\r\n", 78, "noname.qlx", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    TempDir temp;
    temp.Write(c.diskName, c.content);
    Harness h;
    h.UseFiles("", temp.path());
    StartUp(h.state, c.commandLine);
    EXPECT_EQ(h.state.lastError, c.lastError);
    EXPECT_EQ(h.state.currentFileName, c.currentFileName);
    // Compared with `loaded`, so the failing cases also prove that the file's contents did not
    // reach the image.
    EXPECT_EQ(h.state.image.Raw() == InFile().Raw(), c.loaded);
  }
}

}  // namespace
}  // namespace sw7240
