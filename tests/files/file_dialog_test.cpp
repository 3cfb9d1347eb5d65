// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/dispatcher.h"
#include "base/definition_data.h"
#include "base/keys.h"
#include "core/status.h"
#include "files/clone_file.h"
#include "files/dos_services.h"
#include "menu/menus.h"
#include "radio/memory_image.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::Row;
using test::TempDir;

// Drives the file dialog with scripted keys over real temporary folders and checks the chosen
// name, the screen cells and the drive and directory left behind. Path splitting and name layout
// are tested on their own first, then the directory listing, then whole dialog runs, and last a
// save and load through the dispatcher. Most dialog tests build their key list from a listing read
// beforehand, so the folder contents must not change between that reading and the run unless the
// change is the point of the test. A run either ends by itself, or is cut off where its keys run
// out so that the screen can be inspected.
const std::string kEnter(KeyEnter), kEsc(KeyEsc), kDown(KeyDown), kUp(KeyUp),
    kPageDown(KeyPageDown);

// Drive A is a temp folder (the working directory), D another; C is "/".
class FileDialogTest : public ::testing::Test {
 protected:
  // Drive A gets three files that match *.QLX, in mixed case and one with a long name, plus
  // notes.txt, which must be filtered out. Tests count on these numbers, so a file added here
  // changes the expected sizes.
  void SetUp() override {
    tmp.Write("a/boat.qlx", "");
    tmp.Write("a/OTHER.QLX", "");
    tmp.Write("a/notes.txt", "");
    tmp.Write("a/verylongname_radio.qlx", "");
    tmp.Write("a/sub/inner.qlx", "");
    tmp.Write("d/dee.qlx", "");
    h.UseFiles("A=" + (tmp / "a") + ";D=" + (tmp / "d"), tmp / "a");
    ReadErrorTexts(h.state);
    BuildDriveTable(h.state);
  }

  // Runs the dialog on `start` with the keys; the keys must end it.
  int Run(std::string start, std::vector<std::string> keys) {
    h.terminal.Script(std::move(keys));
    name = std::move(start);
    const int result = SelectFile(h.state, name);
    // A key left over means the dialog ended earlier than the script assumed, which a matching
    // return value alone would not reveal.
    EXPECT_EQ(h.terminal.KeysLeft(), 0u);
    return result;
  }

  // Keys that move the browser's selection from the first entry to the one named.
  std::vector<std::string> DownTo(const std::string& entryName,
                                  const std::string& pattern = "*.QLX") {
    // The entry's index in a fresh listing is the number of Down presses, so index 3 gives three
    // keys. The test therefore needs no fixed file order, but the pattern and current directory
    // must be those the dialog will list.
    std::vector<DirectoryEntry> entries;
    EXPECT_EQ(ReadDirectoryListing(h.state, entries, pattern), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].name == entryName) return std::vector<std::string>(i, kDown);
    }
    // The empty list returned after this failure would leave the selection on the first entry.
    ADD_FAILURE() << entryName << " not listed";
    return {};
  }

  // Joins key lists in order, so fixed keys can be put around the result of DownTo.
  static std::vector<std::string> Keys(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }

  // The name column of the list's visible rows.
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    // Rows 6 to 15 are the ten lines inside the list box, and columns 14 to 26 hold the 13
    // characters of the name part.
    for (int r = 6; r <= 15; ++r) {
      std::string n = Row(h.state, r, 14, 26);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
      // is erased and the row is skipped.
      n.erase(n.find_last_not_of(' ') + 1);
      if (!n.empty()) names.push_back(n);
    }
    return names;
  }

  // The dialog changes drive and directory while browsing, and must put both back however it ends.
  void ExpectBackHome() {
    EXPECT_EQ(h.files->CurrentDrive(), 'A');
    EXPECT_EQ(h.files->CurrentDirectory(), "\\");
  }

  // Declared before the harness and so destroyed after it, because the harness's drives are mapped
  // into this folder.
  TempDir tmp;
  test::Harness h;
  // Passed to SelectFile both as the starting text and as the place for the chosen name.
  std::string name;
};

// Blanks around the text are dropped, a missing name becomes *.*, and the directory keeps its
// closing backslash. That backslash lets the three parts of "D:sub\" join again as "D:sub\*.*"
// without turning the relative path into one from the root.
TEST(DialogPathTest, SplitAndJoin) {
  struct Case {
    const char* text;
    const char* drive;
    const char* directory;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"  *.QLX ", "", "", "*.QLX", "*.QLX"},
      {"", "", "", "*.*", "*.*"},
      {"a:", "a:", "", "*.*", "a:*.*"},
      {"C:\\", "C:", "\\", "*.*", "C:\\*.*"},
      {"C:\\RADIO\\BOAT.QLX", "C:", "\\RADIO\\", "BOAT.QLX", "C:\\RADIO\\BOAT.QLX"},
      {"sub\\*.*", "", "sub\\", "*.*", "sub\\*.*"},
      {"D:sub\\", "D:", "sub\\", "*.*", "D:sub\\*.*"},
  };
  for (const Case& c : cases) {
    const SplitName parts = SplitPattern(c.text);
    EXPECT_EQ(parts.drive, c.drive) << c.text;
    EXPECT_EQ(parts.directory, c.directory) << c.text;
    EXPECT_EQ(parts.name, c.name) << c.text;
    EXPECT_EQ(JoinPath(parts.drive, parts.directory, parts.name), c.joined) << c.text;
  }
  // JoinPath also completes its parts: "C" gains a colon, and "\SUB" gains the backslash before
  // the name, while "\" is not doubled.
  EXPECT_EQ(JoinPath("C:", "\\", "A.QLX"), "C:\\A.QLX");
  EXPECT_EQ(JoinPath("C", "\\SUB", "A.QLX"), "C:\\SUB\\A.QLX");
}

// The base is padded to 8 characters and the extension, with its dot, may take 4; a longer part is
// cut and ends in "~". The split is at the last dot, so archive.tar.gz has the 11-character base
// archive.tar, shown as "archive~". A name with no dot, or only a leading one, is treated as one
// piece of up to 12 characters.
TEST(DialogPathTest, ListingNamesInTheDosLayout) {
  const std::pair<const char*, const char*> cases[] = {
      {"A.QLX", "A       .QLX"},
      {"boat.qlx", "boat    .qlx"},
      {"README", "README"},
      {"verylongname_radio.qlx", "verylon~.qlx"},
      {"notes.backup", "notes   .ba~"},
      {"a_name_without_dot", "a_name_with~"},
      {".profile", ".profile"},
      {"archive.tar.gz", "archive~.gz"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ListingName(in), out) << in;
}

TEST_F(FileDialogTest, ListingHasMatchingFilesThenDirectoriesThenDrives) {
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ReadDirectoryListing(h.state, entries, "*.qlx"), 0);
  std::vector<std::string> kinds;
  for (const DirectoryEntry& e : entries) kinds.push_back(e.display.substr(0, 13));
  ASSERT_EQ(entries.size(), 7u);
  std::vector<std::string> files(kinds.begin(), kinds.begin() + 3);
  // The order of files within their group is not fixed, so they are sorted before comparing; only
  // the order of the groups is tested.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"OTHER   .QLX ", "boat    .qlx ", "verylon~.qlx "}));
  EXPECT_EQ(kinds[3], "\\sub         ");  // no ".." at a drive's root
  EXPECT_EQ(kinds[4], "[-A-]        ");
  EXPECT_EQ(kinds[5], "[-C-]        ");
  EXPECT_EQ(kinds[6], "[-D-]        ");
  // An entry is 30 characters wide: 13 for the name and 17 for date and time, which stay blank for
  // a drive.
  for (const DirectoryEntry& e : entries) EXPECT_EQ(e.display.size(), 30u);
  EXPECT_EQ(entries[4].display.substr(13), std::string(17, ' '));

  ASSERT_EQ(ChangeDirectory(h.state, "sub"), 0);
  // The vector still holds the seven root entries here; the call has to replace them, since
  // inner.qlx is expected at index 0.
  ASSERT_EQ(ReadDirectoryListing(h.state, entries, "*.*"), 0);
  EXPECT_EQ(entries[0].name, "inner.qlx");
  EXPECT_EQ(entries[1].display, ".." + std::string(28, ' '));
}

TEST_F(FileDialogTest, DatesAndTimesComeFromTheEntry) {
  ASSERT_TRUE(tmp.SetModified("a/boat.qlx", 1993, 5, 21, 14, 7, 36));
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ReadDirectoryListing(h.state, entries, "BOAT.QLX"), 0);
  EXPECT_EQ(entries[0].display, "boat    .qlx 93-05-21 14:07:36");
}

// The limit applies to files alone. With 120 files the list holds 100 of them, then "..", "inside"
// and the three drives, 105 entries in all.
TEST_F(FileDialogTest, HundredFilesAtMostButDirectoriesAndDrivesStay) {
  for (int i = 0; i < 120; ++i) tmp.Write("a/sub/f" + std::to_string(i) + ".qlx", "");
  tmp.MakeDir("a/sub/inside");
  ASSERT_EQ(ChangeDirectory(h.state, "sub"), 0);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ReadDirectoryListing(h.state, entries, "*.*"), 0);
  size_t files = 0;
  for (const DirectoryEntry& e : entries) files += e.kind == DirectoryEntry::Kind::kFile;
  EXPECT_EQ(files, 100u);
  ASSERT_EQ(entries.size(), 100u + 2 + 3);
  std::vector<std::string> rest;
  for (size_t i = 100; i < entries.size(); ++i) rest.push_back(entries[i].name);
  // Only the two directories are sorted, as their order is open; the drives must already follow as
  // A, C, D.
  std::sort(rest.begin(), rest.begin() + 2);
  EXPECT_EQ(rest, (std::vector<std::string>{"..", "inside", "A", "C", "D"}));
}

// Stops the dialog where the script ends, to look at the screen there.
#define UNTIL(call)                      \
  try {                                  \
    call;                                \
    ADD_FAILURE() << "the dialog ended"; \
  } catch (const test::ScriptEnded&) {   \
  }

TEST_F(FileDialogTest, LoadOpensTheListAndAcceptsTheChosenFile) {
  h.terminal.Script({kEnter});
  name = "*.QLX";
  // The script holds one Enter, so the dialog opens its list and is then cut off waiting for the
  // next key, with the list still on the screen.
  UNTIL(SelectFile(h.state, name));
  EXPECT_EQ(h.state.screen.CellChar(2, 10), 0xDA);  // the large box
  EXPECT_EQ(h.state.screen.CellChar(18, 56), 0xD9);
  EXPECT_EQ(Row(h.state, 3, 12, 23), "FILE: *.QLX ");
  EXPECT_EQ(Row(h.state, 5, 13, 24), "\xDA[A:\\*.QLX]\xC4");
  // The frame runs from row 5, column 13 to row 16, column 44, which leaves rows 6 to 15 and
  // columns 14 to 43 for the entries.
  EXPECT_EQ(h.state.screen.CellChar(16, 44), 0xD9);  // 10 rows of 30 characters
  const std::vector<std::string> listed = ListedNames();
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed[3], "\\sub");
  EXPECT_EQ(listed[6], "[-D-]");
  EXPECT_EQ(h.state.screen.CellAt(6, 14).bg, 7);  // the first entry is selected
  EXPECT_EQ(h.state.screen.CellAt(7, 14).bg, 0);

  // The first Enter opens the list, the second takes the selected entry into the name field, and
  // the third accepts that name.
  EXPECT_EQ(Run("*.QLX", Keys({{kEnter}, DownTo("boat.qlx"), {kEnter, kEnter}})), 0);
  EXPECT_EQ(name, "A:\\boat.qlx");
  EXPECT_EQ(Row(h.state, 3, 18, 29), "A:\\boat.qlx ");
  ExpectBackHome();
}

TEST_F(FileDialogTest, EscLeavesTheListThenTheDialog) {
  h.terminal.Script({kEnter, kEsc});
  name = " *.qlx ";
  UNTIL(SelectFile(h.state, name));
  // The surrounding blanks of the starting text are gone from the field once Esc has closed the
  // list.
  EXPECT_EQ(Row(h.state, 3, 18, 24), "*.qlx  ");
  EXPECT_EQ(Run("*.QLX", {kEnter, kEsc, kEsc}), 1);
  EXPECT_EQ(name, "*.QLX");
  EXPECT_EQ(Run("*.QLX", {kEsc}), 1);
  EXPECT_EQ(h.state.lastError, 0);
  ExpectBackHome();
}

// Enter on a name without wildcards returns it at once, adding .qlx when it has no extension. In
// the last case Left puts the cursor before the final X of BOAT.QLX, so pasting XL gives BOAT.QL +
// XL + X. The line break at the end of the other paste is dropped and does not count as Enter,
// which is why the script still supplies one.
TEST_F(FileDialogTest, TypedNames) {
  struct Case {
    const char* start;
    std::vector<std::string> keys;
    const char* chosen;
  };
  const Case cases[] = {
      {"NONAME.QLX", {"x", "y", kEnter}, "xy.qlx"},  // a typed letter replaces the default
      {"NONAME.QLX", {kEnter}, "NONAME.QLX"},
      {"C:\\NONAME.QLX", {std::string(KeyLeft), kEnter}, "C:\\NONAME.QLX"},  // other keys edit it
      {"boat", {kEnter}, "boat.qlx"},
      {"dir.v1\\name", {kEnter}, "dir.v1\\name"},
      {"BOAT.QLX", {std::string(KeyBackspace), "Z", kEnter}, "BOAT.QLZ"},
      {"my boat", {kEnter}, "my boat.qlx"},
      // A paste is typed: it replaces the default name as a typed letter does, or goes in at
      // the cursor.
      {"NONAME.QLX", {std::string(KeyPastePrefix) + "D:\\SUMMER\r\n", kEnter}, "D:\\SUMMER.qlx"},
      {"BOAT.QLX",
       {std::string(KeyLeft), std::string(KeyPastePrefix) + "XL", kEnter},
       "BOAT.QLXLX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.start, c.keys), 0) << c.start;
    EXPECT_EQ(name, c.chosen) << c.start;
  }
}

TEST_F(FileDialogTest, DrivesAndDirectories) {
  // A drive typed in either case browses its current directory with "*.*".
  h.terminal.Script({"d", ":", kEnter});
  name = "";
  UNTIL(SelectFile(h.state, name));
  EXPECT_EQ(Row(h.state, 3, 12, 24), "FILE: d:     ");  // the name as typed, over the list
  EXPECT_EQ(Row(h.state, 5, 14, 22), "[D:\\*.*]\xC4");
  const auto listed = ListedNames();
  ASSERT_FALSE(listed.empty());  // a failed listing must not take the tests after it down
  EXPECT_EQ(listed.front(), "dee     .qlx");
  ASSERT_EQ(SelectDrive(h.state, "A"), 0);  // the dialog was left half-way

  // Into a subdirectory; the directory typed with a pattern is not where browsing starts.
  EXPECT_EQ(Run("sub\\*.QLX", Keys({{kEnter}, DownTo("sub"), {kEnter, kEnter, kEnter}})), 0);
  EXPECT_EQ(name, "A:\\sub\\inner.qlx");
  ExpectBackHome();

  // Over to drive D from the list, and back up with "..".
  EXPECT_EQ(Run("*.QLX", Keys({{kEnter}, DownTo("D"), {kEnter, kEnter, kEnter}})), 0);
  EXPECT_EQ(name, "D:\\dee.qlx");
  ExpectBackHome();
  ASSERT_EQ(ChangeDirectory(h.state, "sub"), 0);
  // Going up with ".." moves to the root, so the check below shows that cancelling returns to
  // \sub, not to where browsing had got.
  EXPECT_EQ(Run("*.QLX", {kEnter, kDown, kEnter, kEsc, kEsc}), 1);  // ".." follows inner.qlx
  EXPECT_EQ(h.files->CurrentDirectory(), "\\sub");
}

TEST_F(FileDialogTest, LongNamesAreShownShortAndChosenWhole) {
  EXPECT_EQ(Run("*.QLX", Keys({{kEnter}, DownTo("verylongname_radio.qlx"), {kEnter, kEnter}})), 0);
  EXPECT_EQ(name, "A:\\verylongname_radio.qlx");

  // A path longer than the field is kept whole, from the list or offered by Save.
  const std::string deep = "a/" + std::string(60, 'd') + "/" + std::string(50, 'n') + ".qlx";
  tmp.Write(deep, "");
  // The path has 3 + 60 + 1 + 50 + 4 = 118 characters. It must come back complete even though the
  // field cannot show it all.
  const std::string offered = "A:\\" + std::string(60, 'd') + "\\" + std::string(50, 'n') + ".qlx";
  EXPECT_EQ(Run(offered, {kEnter}), 0);
  EXPECT_EQ(name, offered);
  ASSERT_EQ(ChangeDirectory(h.state, std::string(60, 'd')), 0);
  // The folder holds a single file and files come before "..", so the selection is already on it
  // when the list opens.
  EXPECT_EQ(Run("*.QLX", {kEnter, kEnter, kEnter}), 0);
  EXPECT_EQ(name, offered);

  // A field filled to its end may have pushed characters out: refused, never cut.
  EXPECT_EQ(Run(std::string(79, 'b'), {"c", kEnter}), 64);
  EXPECT_EQ(h.state.lastError, 64);
}

TEST_F(FileDialogTest, AwkwardNamesAreListedAndChosenAsTheyAre) {
  // 251 characters and the 4 of ".qlx" make 255 bytes, the usual limit for one file name on Linux.
  const std::string longest = std::string(251, 'x') + ".qlx";
  // The literal is in two pieces because a hex escape takes in every hex digit after it, and the
  // "a" of "at" would otherwise become part of \xB8.
  const std::string nonAscii =
      "b\xC3\xB8"
      "at.qlx";
  for (const std::string& n : {std::string("Boat.qlx"), nonAscii, longest}) {
    tmp.Write("a/" + n, "");
  }
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ReadDirectoryListing(h.state, entries, "*.QLX"), 0);
  std::map<std::string, std::string> shown;
  for (const DirectoryEntry& e : entries) shown[e.name] = e.display.substr(0, 13);
  EXPECT_EQ(shown["boat.qlx"], "boat    .qlx ");  // both spellings, each its own entry
  EXPECT_EQ(shown["Boat.qlx"], "Boat    .qlx ");
  // The one non-ASCII letter is two bytes in UTF-8, and each byte is shown as a question mark.
  EXPECT_EQ(shown[nonAscii], "b??at   .qlx ");
  EXPECT_EQ(shown[longest], "xxxxxxx~.qlx ");
  // The name returned must be the one on disk, not the shortened or replaced text of the list, or
  // the file could not be opened.
  for (const std::string& n : {std::string("Boat.qlx"), nonAscii, longest}) {
    EXPECT_EQ(Run("*.QLX", Keys({{kEnter}, DownTo(n), {kEnter, kEnter}})), 0);
    EXPECT_EQ(name, "A:\\" + n);
  }
}

// Drive D has 21 matching files but the list shows ten. Fourteen Downs select index 14, which
// scrolls just far enough to put it on the bottom row, so the top row shows index 5.
TEST_F(FileDialogTest, ScrollingKeepsTheSelectionInView) {
  for (int i = 0; i < 20; ++i) tmp.Write("d/f" + std::to_string(100 + i) + ".qlx", "");
  ASSERT_EQ(SelectDrive(h.state, "D"), 0);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ReadDirectoryListing(h.state, entries, "*.QLX"), 0);
  ASSERT_EQ(SelectDrive(h.state, "A"), 0);

  std::vector<std::string> keys{kEnter};
  keys.insert(keys.end(), 14, kDown);
  keys.push_back(kPageDown);  // not a key of the list: nothing moves
  h.terminal.Script(keys);
  name = "D:*.QLX";
  UNTIL(SelectFile(h.state, name));
  EXPECT_EQ(Row(h.state, 15, 14, 43), entries[14].display);
  EXPECT_EQ(h.state.screen.CellAt(15, 14).bg, 7);
  EXPECT_EQ(Row(h.state, 6, 14, 43), entries[5].display);

  // One Up from index 14 gives 13. The second run replays the earlier keys from the start, because
  // the first was cut off.
  keys.push_back(kUp);
  keys.insert(keys.end(), {kEnter, kEnter});
  EXPECT_EQ(Run("D:*.QLX", keys), 0);
  EXPECT_EQ(name, "D:\\" + entries[13].name);
}

// Runs a hook just before a given key of the script is handed over.
class HookedTerminal final : public Terminal {
 public:
  void Present(const VirtualScreen&) override {}
  std::optional<std::string> ReadKey(int timeoutMs) override {
    // A read with a timeout reports no key and leaves both the script and the hook's countdown
    // alone, so only waiting reads are counted.
    if (timeoutMs >= 0) return std::nullopt;
    if (keys.empty()) throw test::ScriptEnded{};
    // The hook fires before the key at position hookAt, counted from 0, is returned. The countdown
    // then goes below zero, so it does not fire again until a test sets it anew.
    if (hookAt == 0 && hook) hook();
    --hookAt;
    std::string k = keys.front();
    keys.erase(keys.begin());
    return k;
  }
  bool SupportsColor() const override { return true; }
  std::vector<std::string> keys;
  int hookAt = -1;
  std::function<void()> hook;
};

TEST_F(FileDialogTest, FailuresWhileBrowsingAreShownAndTheListStays) {
  HookedTerminal terminal;
  h.state.platform.terminal = &terminal;
  terminal.keys = Keys({{kEnter}, DownTo("sub"), {kEnter}});
  // The last key is the Enter that opens sub. Removing the folder just before it means the list on
  // the screen still offers a directory that no longer exists.
  terminal.hookAt = static_cast<int>(terminal.keys.size()) - 1;
  terminal.hook = [&] { std::filesystem::remove_all(tmp / "a/sub"); };
  name = "*.QLX";
  UNTIL(SelectFile(h.state, name));
  EXPECT_EQ(Row(h.state, 25, 1, 21), "ERROR: Path not found");
  EXPECT_EQ(Row(h.state, 5, 14, 23), "[A:\\*.QLX]");

  terminal.keys = Keys({{kEnter}, DownTo("D"), {kEnter, kEsc, kEsc}});
  // Three keys from the end is the Enter on drive D; the two Esc keys after it close the list and
  // then the dialog.
  terminal.hookAt = static_cast<int>(terminal.keys.size()) - 3;
  terminal.hook = [&] { std::filesystem::remove_all(tmp / "d"); };
  name = "*.QLX";
  EXPECT_EQ(SelectFile(h.state, name), 1);
  EXPECT_EQ(h.state.lastError, 71);  // left for the status line
  ExpectBackHome();

  // The directory to come back to went away while the dialog was open.
  tmp.MakeDir("a/sub");
  ASSERT_EQ(ChangeDirectory(h.state, "sub"), 0);
  terminal.keys = {kEsc};
  terminal.hookAt = 0;
  terminal.hook = [&] { std::filesystem::remove_all(tmp / "a/sub"); };
  EXPECT_EQ(SelectFile(h.state, name), 1);
  // Cancelling still returns 1, and the failure to go back is reported through lastError alone.
  EXPECT_EQ(h.state.lastError, 76);
}

TEST_F(FileDialogTest, CurrentDirectoryUnreadableAtTheStart) {
  ASSERT_EQ(ChangeDirectory(h.state, "sub"), 0);
  std::filesystem::remove_all(tmp / "a/sub");
  // With no keys in the script, the dialog has to fail before it waits for input.
  EXPECT_NE(Run("*.QLX", {}), 0);
  EXPECT_NE(h.state.lastError, 0);
}

// Load and Save as the File menu runs them; the tables are not drawn here.
TEST_F(FileDialogTest, SaveThenLoadThroughTheDispatcher) {
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, h.state.image);
  LoadMenus(h.state);
  Bytes pattern;
  // Neighbouring bytes differ by 7, and the values repeat only after 256 bytes, so bytes that come
  // back shifted or swapped would not match.
  for (int i = 0; i < h.state.image.Size(); ++i) pattern.push_back(static_cast<char>(i * 7 + 3));
  h.state.image.SetRaw(pattern);
  DispatchActions actions = ProgramActions();
  // The drawing steps are replaced by functions that do nothing, leaving the rest of the dispatch
  // step as the program has it.
  actions.buildScreenLines = actions.fillScreenLines =
      actions.drawTableWindow = [](ProgramState&, int) {};
  auto command = [&](const char* path, std::vector<std::string> keys) {
    h.state.menuPath = path;
    h.terminal.Script(std::move(keys));
    DispatchStep(h.state, actions);
    EXPECT_EQ(h.terminal.KeysLeft(), 0u);
  };

  // The two typed letters replace the offered name, and .qlx is added on Enter.
  command("61001012", {"m", "y", kEnter});
  EXPECT_EQ(h.state.currentFileName, "my.qlx");
  ASSERT_EQ(tmp.Read("a/my.qlx").size(), 1170u);

  // Clearing the image first makes sure that the matching bytes afterwards came from the file.
  h.state.image.SetRaw(Bytes(pattern.size(), '\0'));
  command("61001011", Keys({{kEnter}, DownTo("my.qlx"), {kEnter, kEnter}}));
  EXPECT_EQ(h.state.currentFileName, "A:\\my.qlx");
  EXPECT_EQ(h.state.image.Raw(), pattern);

  // Names match without regard to case.
  h.state.image.SetRaw(Bytes(pattern.size(), '\0'));
  const std::string del(KeyDelete);
  // Home and five Deletes empty a field holding five characters, such as *.QLX, before the name is
  // typed. The file on disk is my.qlx, yet the current name keeps the spelling typed here.
  command("61001011",
          {std::string(KeyHome), del, del, del, del, del, "M", "Y", ".", "Q", "L", "X", kEnter});
  EXPECT_EQ(h.state.currentFileName, "MY.QLX");
  EXPECT_EQ(h.state.image.Raw(), pattern);
}

}  // namespace
}  // namespace sw7240
