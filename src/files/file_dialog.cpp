// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/keys.h"
#include "base/text.h"
#include "core/read_key.h"
#include "core/status.h"
#include "files/dos_services.h"
#include "platform/dos_files.h"
#include "radio/codec.h"
#include "tables/table_view.h"
#include "ui/box.h"
#include "ui/cells.h"
#include "ui/line_editor.h"
#include "ui/list_box.h"

namespace sw7240 {

namespace {

constexpr int kNameRow = 3;
// The label "FILE: " starts at column 12 and takes six columns, so the field begins at 18.
constexpr int kNameColumn = 18;
constexpr int kNameWidth = 36;
// A minimum rather than a fixed limit: SelectFile raises it for longer texts.
constexpr int kNameLength = 80;
constexpr int kListRow = 5;
constexpr int kListColumn = 13;
constexpr int kListRows = 10;
// Applied to files and to subdirectories separately.
constexpr size_t kListLimit = 100;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The screen shows code page 437: bytes of other encodings are shown as "?".
std::string Printable(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  }
  return out;
}

std::string DriveText(char letter) { return std::string(1, letter) + ":"; }

std::string DateTime(const DosEntry& e) {
  char text[32];
  // The remainders keep each part to two digits, which makes 17 characters, the width of the blank
  // time used for lines without a date.
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", e.year % 100, e.month % 100,
                e.day % 100, e.hour % 100, e.minute % 100, e.second % 100);
  return text;
}

// A pending error, shown at once on the status line and left in LastError for the
// dispatcher.
void ShowPendingError(ProgramState& state, int error) {
  // An error of 0 is stored too, which clears whatever earlier calls left.
  state.lastError = error;
  if (error != 0) WriteStatusRow(state, 0, 15, "ERROR: " + ErrorText(state, error));
}

bool IsDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

SplitName SplitPattern(std::string_view text) {
  std::string path = Trimmed(text);
  // The empty test must come first, since back() needs at least one character. Adding the pattern
  // before the split gives the result a name part: "C:" is split as "C:*.*".
  if (path.empty() || path.back() == ':' || IsSeparator(path.back())) path += "*.*";
  SplitName parts = SplitPath(path);
  parts.drive = Trimmed(parts.drive);
  parts.directory = Trimmed(parts.directory);
  parts.name = Trimmed(parts.name);
  return parts;
}

std::string JoinPath(std::string_view drive, std::string_view directory, std::string_view name) {
  std::string path;
  // Just the first character counts, so "C" and "C:" both give "C:". With an empty directory no
  // separator is added: "C:" and "A.QLX" give "C:A.QLX", relative to that drive's current
  // directory.
  if (!drive.empty()) path = DriveText(drive.front());
  path += directory;
  if (!directory.empty() && !IsSeparator(directory.back())) path += '\\';
  path += name;
  return path;
}

std::string ListingName(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A leading full stop does not start an extension, so ".settings" is treated as one plain name.
  if (dot == std::string_view::npos || dot == 0) {
    // The result has 12 characters at most, which leaves room for the "\" put before a directory
    // in the 13-column name field.
    return name.size() <= 12 ? std::string(name) : std::string(name.substr(0, 11)) + "~";
  }
  std::string base(name.substr(0, dot));
  std::string extension(name.substr(dot + 1));
  // "LONGFILENAME.TEXT" becomes "LONGFIL~.TE~": seven characters and a mark, then two and a mark.
  if (base.size() > 8) base = base.substr(0, 7) + "~";
  if (extension.size() > 3) extension = extension.substr(0, 2) + "~";
  return PaddedTo(base, 8) + "." + extension;
}

int ReadDirectoryListing(ProgramState& state, std::vector<DirectoryEntry>& entries,
                         std::string_view pattern) {
  entries.clear();
  const std::string upperPattern = UpperCased(pattern);
  // Only the entries the listing can hold are taken, and looked at for their dates: a folder
  // of thousands of files costs the reading of its names. Subdirectories have a limit of their
  // own (and drives are always listed), so a folder full of files can still be left.
  size_t filesSeen = 0;
  size_t directoriesSeen = 0;
  const auto listed = [&](std::string_view name, bool isDirectory) {
    if (isDirectory) return name == ".." || directoriesSeen++ < kListLimit;
    return MatchesPattern(upperPattern, name) && filesSeen++ < kListLimit;
  };
  std::vector<DosEntry> found;
  if (const int error = state.files().ReadDirectory(found, listed); error != 0) return error;
  const std::string blankTime(17, ' ');
  using Kind = DirectoryEntry::Kind;

  for (const DosEntry& e : found) {
    if (e.isDirectory) continue;
    entries.push_back(
        {Kind::kFile, e.name, PaddedTo(Printable(ListingName(e.name)), 13) + DateTime(e)});
  }
  for (const DosEntry& e : found) {
    if (!e.isDirectory) continue;
    if (e.name == "..") {
      entries.push_back({Kind::kParent, e.name, PaddedTo("..", 13) + blankTime});
    } else {
      entries.push_back({Kind::kDirectory, e.name,
                         PaddedTo("\\" + Printable(ListingName(e.name)), 13) + DateTime(e)});
    }
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!state.driveAvailable[static_cast<size_t>(letter - 'A')]) continue;
    entries.push_back({Kind::kDrive, std::string(1, letter),
                       PaddedTo("[-" + std::string(1, letter) + "-]", 13) + blankTime});
  }
  return 0;
}

std::string BrowseDirectory(ProgramState& state, const std::string& pattern) {
  VirtualScreen& screen = state.screen;
  // The list box is drawn again after each move, so its corner has to be remembered.
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  const char rememberedDrive = GetCurrentDrive(state);
  std::string rememberedDirectory;
  if (GetCurrentDirectory(state, rememberedDirectory) != 0) return pattern;

  const SplitName parts = SplitPattern(pattern);
  char letter = parts.drive.empty()
                    ? rememberedDrive
                    : static_cast<char>(std::toupper(static_cast<unsigned char>(parts.drive[0])));
  // The letter is checked first because it becomes an index into the table.
  if (!IsDriveLetter(letter) || !state.driveAvailable[static_cast<size_t>(letter - 'A')])
    return pattern;

  std::string result = pattern;
  int pendingError = 0;
  std::string directory;
  std::vector<DirectoryEntry> entries;
  // Each step runs only if the one before succeeded. On a failure the loop below is skipped, but
  // the starting place is still restored at the end.
  int error = SelectDrive(state, DriveText(letter));
  if (error == 0) error = GetCurrentDirectory(state, directory);
  if (error == 0) error = ReadDirectoryListing(state, entries, parts.name);
  pendingError = error;

  int selected = 0;
  int top = 0;
  // The condition reflects the first listing alone; nothing in the loop changes it, and the way
  // out is a break.
  while (error == 0) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const DirectoryEntry& e : entries) lines.push_back(e.display);
    screen.MoveCursor(row, column);
    const std::string key =
        ListBox(state, selected, top, JoinPath(DriveText(letter), directory, parts.name), lines,
                kListRows, 7, 0);
    if (key == KeyEsc) break;
    if (key != KeyEnter || entries.empty()) continue;

    const DirectoryEntry entry = entries[static_cast<size_t>(selected)];
    if (entry.kind == DirectoryEntry::Kind::kFile) {
      result = JoinPath(DriveText(letter), directory, entry.name);
      break;
    }
    // Move to the drive or directory; when that or its listing fails, stay where we were.
    const char oldLetter = letter;
    // Saved because GetCurrentDirectory overwrites the directory before the new listing is known
    // to be readable.
    const std::string oldDirectory = directory;
    int moveError;
    if (entry.kind == DirectoryEntry::Kind::kDrive) {
      letter = entry.name[0];
      moveError = SelectDrive(state, entry.name);
    } else {
      moveError =
          ChangeDirectory(state, entry.kind == DirectoryEntry::Kind::kParent ? ".." : entry.name);
    }
    if (moveError == 0) moveError = GetCurrentDirectory(state, directory);
    // Read into a separate list, so the entries on show survive a failed move.
    std::vector<DirectoryEntry> next;
    if (moveError == 0) moveError = ReadDirectoryListing(state, next, parts.name);
    if (moveError != 0) {
      // When the drive changed, the old drive's directory was not touched and selecting it is
      // enough. On the same drive the directory itself must be set back.
      if (letter != oldLetter) {
        SelectDrive(state, DriveText(oldLetter));
      } else {
        ChangeDirectory(state, DriveText(oldLetter) + oldDirectory);
      }
      letter = oldLetter;
      directory = oldDirectory;
      pendingError = moveError;
      // Must follow the return to the old place, because SelectDrive overwrites the last error.
      // The selection is kept, so the user stays on the entry that failed.
      ShowPendingError(state, moveError);
      continue;
    }
    // A later successful move cancels an earlier failure, so it is not reported on leaving.
    pendingError = 0;
    entries = std::move(next);
    selected = 0;
    top = 0;
  }

  int restoreError = SelectDrive(state, DriveText(rememberedDrive));
  if (restoreError == 0)
    restoreError = ChangeDirectory(state, DriveText(rememberedDrive) + rememberedDirectory);
  // Failing to get back to the starting place outranks an error from browsing.
  ShowPendingError(state, restoreError != 0 ? restoreError : pendingError);
  return result;
}

int SelectFile(ProgramState& state, std::string& name) {
  VirtualScreen& screen = state.screen;
  std::string text = Trimmed(name);
  const char rememberedDrive = GetCurrentDrive(state);
  std::string rememberedDirectory;
  if (const int error = GetCurrentDirectory(state, rememberedDirectory); error != 0) return error;

  screen.SetColor(7, 0);
  DrawClearedBox(state, 2, 10, 2, 46);
  auto showLabel = [&] {
    screen.SetColor(7, 0);
    // Writing the label leaves the cursor at the start of the field, where the name is written
    // after the large box is drawn.
    screen.MoveCursor(kNameRow, 12);
    screen.Write("FILE: ");
  };
  showLabel();
  auto cursorShape = [&] {
    if (state.tables.overwriteMode) {
      screen.SetCursor(true, 1, 15);
    } else {
      screen.SetCursor(true, 6, 15);
    }
  };

  // Cursor positions count from 1, so this is the place just after the last character.
  int cursor = static_cast<int>(text.size()) + 1;
  std::string key;
  if (UpperCased(text).ends_with("NONAME.QLX")) {
    screen.MoveCursor(kNameRow, kNameColumn);
    screen.Write(text.substr(0, kNameWidth));
    screen.MoveCursor(kNameRow, kNameColumn + std::min(static_cast<int>(text.size()), kNameWidth));
    cursorShape();
    // One key is read ahead of the editor to decide whether the default name stays. A key that is
    // not consumed below is passed to EditLine as its first key.
    key = ReadKey(state);
    // A typed character replaces the offered default name, and so does a paste.
    if (key.size() == 1 && key[0] >= ' ' && key[0] <= 'z') {
      text = key;
      cursor = 2;
      // The character is already in the text; passing the key on would enter it twice. A paste is
      // still in the key, so that one is kept.
      key.clear();
    } else if (IsPaste(key)) {
      text.clear();
      cursor = 1;
    }
  }

  const std::string allowed = PrintableCharacters();

  bool largeBox = false;
  int result = 1;
  for (;;) {
    // Room for the whole text: a name from the listing or a long current name is never cut.
    const int maxLength = std::max(kNameLength, static_cast<int>(text.size()) + 1);
    std::string field = text;
    int scroll = 1;
    screen.SetColor(7, 0);
    screen.MoveCursor(kNameRow, kNameColumn);
    const std::string ended =
        EditLine(state, field, maxLength, kNameWidth, cursor, scroll, key, allowed);
    // The key read ahead serves one turn only; otherwise it would be replayed after each return
    // from the browser.
    key.clear();
    text = Trimmed(field);
    if (ended == KeyEsc) {
      result = 1;
      break;
    }
    if (ended != KeyEnter) {
      cursor = static_cast<int>(text.size()) + 1;
      continue;
    }
    // A full field may have lost characters pushed out at its end.
    if (static_cast<int>(field.size()) >= maxLength &&
        field[static_cast<size_t>(maxLength - 1)] != ' ') {
      // The limit is at least one more than the text this turn began with, so a name that was not
      // added to passes: one of 90 characters gets a limit of 91 and leaves the last position
      // free.
      result = 64;
      break;
    }
    const SplitName parts = SplitPattern(text);
    if (!parts.name.empty() && parts.name.find_first_of("*?") == std::string::npos) {
      if (text.find('.') == std::string::npos) text += ".qlx";
      name = text;
      result = 0;
      break;
    }
    if (!largeBox) {
      screen.SetColor(7, 0);
      DrawClearedBox(state, 2, 10, 16, 46);
      DrawClearedBox(state, 2, 10, 2, 46);
      largeBox = true;
    }
    // The field shows the name as typed; the list browses it rejoined from its parts.
    showLabel();
    // A name wider than the field shows its last 36 characters, where the file name is.
    screen.Write(PaddedTo(text.size() > kNameWidth ? text.substr(text.size() - kNameWidth) : text,
                          kNameWidth));
    const std::string pattern = JoinPath(parts.drive, parts.directory, parts.name);
    screen.MoveCursor(kListRow, kListColumn);
    // A chosen file comes back without a wildcard and is accepted by the next Enter; otherwise the
    // pattern returns for more editing.
    text = BrowseDirectory(state, pattern);
    cursor = static_cast<int>(text.size()) + 1;
  }

  // Read before the restore, because SelectDrive overwrites the last error.
  const int pending = state.lastError;
  int restoreError = SelectDrive(state, DriveText(rememberedDrive));
  if (restoreError == 0)
    restoreError = ChangeDirectory(state, DriveText(rememberedDrive) + rememberedDirectory);
  // A refused name comes first, then a failed restore, then what the browser left. Leaving with
  // Esc gives result 1, which is not an error number and is not stored.
  state.lastError = result > 1 ? result : (restoreError != 0 ? restoreError : pending);
  screen.SetCursor(false);
  return result;
}

}  // namespace sw7240
