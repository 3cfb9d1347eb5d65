// SPDX-License-Identifier: GPL-3.0-or-later
// The file selection dialog of Load and Save.
//
// A one-line name field in a small box; Enter on a name without a wildcard accepts it
// (".qlx" added when it has no full stop anywhere), Enter on a pattern, a drive or a
// directory opens a browser of the drive's current directory below it: matching files,
// then ".." and the subdirectories, then the available drives. A name from the listing is
// put into the field as a full path and accepted by a second Enter. The dialog never opens
// the chosen file itself, and the current drive and directory are the same afterwards.
// Names longer than the field are kept whole, never cut: a text that fills the field
// completely (where typing may have pushed characters out) is refused with 64.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "files/split_path.h"

namespace sw7240 {

// One line of the browser: what is shown, and what it stands for.
struct DirectoryEntry {
  enum class Kind { kFile, kDirectory, kParent, kDrive };
  Kind kind = Kind::kFile;
  std::string name;     // the real name on disk, or the drive letter
  std::string display;  // 30 characters: name (13), date (8), a blank, time (8)
};

// Lets the user type or pick a file name, starting from `name` (a pattern such as "*.QLX"
// for Load, the current file name for Save). Returns 0 with the chosen name in `name`; 1
// when the user left with Esc; else the error number (reading the current directory at the
// start, 64 for a name too long for the field), also left in LastError.
int SelectFile(ProgramState& state, std::string& name);

// The drive ("C:" or ""), directory (up to its last "\") and name of a typed text, all
// trimmed; an empty text, or one ending in ":" or "\", gets the pattern "*.*".
SplitName SplitPattern(std::string_view text);
// Drive letter and ":" (none for an empty drive), the directory, a "\" unless the
// directory is empty or already ends in one, and the name.
std::string JoinPath(std::string_view drive, std::string_view directory, std::string_view name);

// The browser: shows the listing of the drive of `pattern` (its current directory, whatever
// directory the pattern names) and returns the full path of the chosen file, or `pattern`
// unchanged when the user left with Esc, the drive is not available, or the first listing
// could not be read (its error stays in LastError). Its top-left corner is the cursor.
std::string BrowseDirectory(ProgramState& state, const std::string& pattern);
// Files matching `pattern` (at most 100), then ".." and the subdirectories (at most 100),
// then the available drives, for the current directory of the current drive. Returns 0 or
// the error of reading the directory.
int ReadDirectoryListing(ProgramState& state, std::vector<DirectoryEntry>& entries,
                         std::string_view pattern);
// A name in the listing's 8.3 layout (13 columns at most): base name in 8 columns, then
// the full stop and extension; a name that does not fit is shortened with "~".
std::string ListingName(std::string_view name);

}  // namespace sw7240
