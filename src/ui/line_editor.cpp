// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/line_editor.h"

#include <algorithm>
#include <cctype>

#include "base/keys.h"
#include "base/text.h"
#include "core/read_key.h"
#include "radio/codec.h"

namespace sw7240 {

namespace {

// Edits one line of fixed length, and picks one value out of a string of equally wide options.
// EditLine loops over drawing a window of the text, taking a key and applying it, until Esc or
// Enter. ChooseOption acts on a single key by moving a 1-based position through the options; for
// wider options it hands typed entry to EditLine and looks the result up with FindOption. Both
// take the field's place from the screen cursor, so the caller positions it first.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string Stripped(std::string_view s) { return UpperCased(Trimmed(s)); }

bool IsEditingKey(const std::string& key) {
  return key == KeyEsc || key == KeyEnter || key == KeyHome || key == KeyInsert ||
         key == KeyDelete || key == KeyBackspace || key == KeyLeft || key == KeyRight ||
         key == KeyCtrlS || key == KeyCtrlD;
}

bool IsAllowed(const std::string& key, const std::string& allowed) {
  // Only the key is raised to upper case, so `allowed` has to hold capitals: "ABC" admits b, "abc"
  // admits neither b nor B.
  return key.size() == 1 && key[0] != '\0' && allowed.find(Upper(key[0])) != std::string::npos;
}

std::string OptionAt(const std::string& options, int position, size_t width) {
  std::string option;
  if (position >= 1 && static_cast<size_t>(position) <= options.size()) {
    option = options.substr(static_cast<size_t>(position - 1), width);
  }
  // Keeps the result exactly `width` long, all blanks for a position outside the options.
  option.resize(width, ' ');
  return option;
}

// The view leaves the cursor on its left edge only at the start of the text: with characters
// before the cursor, as many of them as the field holds come into view.
void ShowWhatIsBeforeTheCursor(int cursor, int visibleWidth, int& scroll) {
  // With 5 columns and cursor and scroll both 9, scroll becomes 5, so characters 5 to 9 show and
  // the cursor stands on the last column.
  if (cursor == scroll && scroll > 1) scroll = std::max(1, cursor - visibleWidth + 1);
}

void RemoveAt(std::string& text, int cursor) {
  const auto i = static_cast<size_t>(cursor - 1);
  // The cursor may stand one past the last character, where there is nothing to remove.
  if (i >= text.size()) return;
  text.erase(i, 1);
  // The blank added at the end keeps the text at its fixed length.
  text.push_back(' ');
}

}  // namespace

std::string EditLine(ProgramState& state, std::string& text, int maxLength, int visibleWidth,
                     int& cursor, int& scroll, std::string& key, const std::string& allowed) {
  std::string pending;
  if (!key.empty()) {
    if (!IsEditingKey(key) && !IsAllowed(key, allowed) && !IsPaste(key)) return key;
    pending = key;
  }
  VirtualScreen& screen = state.screen;
  maxLength = std::max(maxLength, 0);
  visibleWidth = std::max(visibleWidth, 1);
  text.resize(static_cast<size_t>(maxLength), ' ');
  // maxLength + 1 is a valid place: the cursor rests there after the last character has been
  // typed.
  cursor = std::clamp(cursor, 1, maxLength + 1);
  if (scroll < 1) scroll = 1;
  if (cursor < scroll) scroll = std::max(1, cursor - visibleWidth);
  if (scroll + visibleWidth < cursor) scroll = cursor - visibleWidth;
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  // Columns that fit on the screen: a field of 10 starting at column 78 of 80 shows 3, and one
  // starting beyond the edge shows none.
  const size_t shown =
      static_cast<size_t>(std::clamp(kScreenColumns - column + 1, 0, visibleWidth));

  // One typed character: overwritten or inserted at the cursor, which moves on.
  auto type = [&](char c) {
    const auto i = static_cast<size_t>(cursor - 1);
    if (state.tables.overwriteMode) {
      text[i] = c;
    } else {
      text.insert(i, 1, c);
      // Inserting pushes the last character out, so the length does not change.
      text.pop_back();
    }
    ++cursor;
  };
  // Keeps the cursor in view, by one step at most.
  auto follow = [&] {
    if (cursor < scroll) {
      --scroll;
    } else if (cursor > scroll + visibleWidth - 1 && cursor <= maxLength) {
      ++scroll;
    }
  };

  for (;;) {
    ShowWhatIsBeforeTheCursor(cursor, visibleWidth, scroll);
    screen.SetCursor(false);
    std::string view;
    for (int i = 0; i < visibleWidth; ++i) {
      const int p = scroll + i;
      view.push_back(p <= maxLength ? text[static_cast<size_t>(p - 1)] : ' ');
    }
    screen.MoveCursor(row, column);
    screen.Write(view.substr(0, shown));
    screen.MoveCursor(row, column + cursor - scroll);
    screen.SetCursor(true, state.tables.overwriteMode ? 1 : 6, 15);

    // The caller's first key takes the same road as a typed one, after the field has been drawn
    // once.
    if (!pending.empty()) {
      key = pending;
      pending.clear();
    } else {
      key = ReadKey(state);
    }

    if (key == KeyEsc || key == KeyEnter) break;
    if (key == KeyHome) {
      cursor = 1;
      scroll = 1;
    } else if (key == KeyInsert) {
      state.tables.overwriteMode = !state.tables.overwriteMode;
    } else if (key == KeyDelete) {
      RemoveAt(text, cursor);
    } else if (key == KeyBackspace) {
      // The cursor steps back first, so the character before it is the one removed.
      if (cursor > 1) RemoveAt(text, --cursor);
    } else if (key == KeyLeft || key == KeyCtrlS) {
      if (cursor > 1) --cursor;
    } else if (key == KeyRight || key == KeyCtrlD) {
      if (cursor <= maxLength) ++cursor;
    } else if (IsAllowed(key, allowed)) {
      if (cursor <= maxLength) type(key[0]);
    } else if (IsPaste(key)) {
      // Pasted text is typed up to the first line end, while the field has room: the cursor
      // within the text and, inserting, a blank at its end to push out. Characters the field
      // does not take are left out.
      for (const char c : PastedText(key)) {
        if (c == '\r' || c == '\n') break;
        if (cursor > maxLength || (!state.tables.overwriteMode && text.back() != ' ')) break;
        if (!IsAllowed(std::string(1, c), allowed)) continue;
        type(c);
        // The view moves one step at a time, so it has to follow after each character; the
        // `continue` below skips the follow at the loop's end.
        follow();
      }
      continue;
    }
    follow();
  }
  screen.MoveCursor(row, column);
  screen.SetCursor(false);
  return key;
}

int FindOption(const std::string& options, const std::string& value) {
  const size_t w = value.size();
  if (w == 0) return 0;
  const std::string wanted = Stripped(value);
  // Stepping by w compares whole options only: in "AM FM " the value "FM " is found at index 3,
  // giving position 4.
  for (size_t i = 0; i < options.size(); i += w) {
    if (Stripped(options.substr(i, w)) == wanted) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string ChooseOption(ProgramState& state, const std::string& options, std::string& value,
                         const std::string& key) {
  const size_t w = value.size();
  if (w == 0 || options.size() < w) return key;
  VirtualScreen& screen = state.screen;
  const std::string entryValue = value;
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  int p = FindOption(options, value);
  const bool listed = p != 0;
  if (!listed) p = 1;  // a stored value beyond the list: start from the first option
  screen.Write(OptionAt(options, p, w).substr(0, static_cast<size_t>(kScreenColumns - column + 1)));
  screen.MoveCursor(row, column);

  // Start of the last full option, where Backspace wraps to: 12 characters of width 3 give 10,
  // reached from position 1 because 1 - 3 is below 1.
  const int lastOption = static_cast<int>(options.size() - w) + 1;
  std::string result = key;
  if (key == KeyEsc) {
    // nothing changes
  } else if (key == KeyEnter) {
    // Enter on an unlisted value stores the first option, which is the one on the screen.
    if (!listed) value = OptionAt(options, p, w);
  } else if (key == KeyBackspace) {
    p -= static_cast<int>(w);
    if (p < 1) p = lastOption;
    value = OptionAt(options, p, w);
  } else if (key == KeySpace) {
    p += static_cast<int>(w);
    if (p > lastOption) p = 1;
    value = OptionAt(options, p, w);
  } else if (key.size() == 1 && key[0] != '\0') {
    const std::string upperOptions = UpperCased(options);
    const size_t at = upperOptions.find(Upper(key[0]));
    if (at != std::string::npos && w == 1) {
      // The index comes from the upper-cased copy but the character from `options`, so the value
      // keeps the list's own case.
      value = std::string(1, options[at]);
    } else if (at != std::string::npos) {
      std::string typed;
      int cursor = 0;
      std::string next = key;
      const std::string allowed = PrintableCharacters();
      do {
        int scroll = 1;
        screen.MoveCursor(row, column);
        result = EditLine(state, typed, static_cast<int>(w), static_cast<int>(w), cursor, scroll,
                          next, allowed);
        // The first key is used up. If EditLine refused it, the next round starts with no key and
        // waits for one; typed and cursor carry over.
        next.clear();
      } while (result != KeyEnter && result != KeyEsc);
      const int found = result == KeyEnter ? FindOption(options, typed) : 0;
      // Esc, or an entry that is not in the list, leaves the value as it was on entry.
      value = found != 0 ? OptionAt(options, found, w) : entryValue;
    }
  }
  screen.MoveCursor(row, column);
  return result;
}

}  // namespace sw7240
