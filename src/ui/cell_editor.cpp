// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/cell_editor.h"

#include <algorithm>
#include <cctype>

#include "base/keys.h"
#include "base/text.h"
#include "radio/cell_values.h"
#include "ui/line_editor.h"

namespace sw7240 {

namespace {

bool KeyAccepts(const std::string& key) {
  return key == KeyEnter || key == KeySpace || key == KeyBackspace;
}

// The key's character in upper case, or 0 for an empty or extended key.
char UpperKey(const std::string& key) {
  // Keys are strings, and a key of more than one character has no character of its own. The 0
  // returned for it is refused by Holds, so such a key cannot match a choice or a starting
  // character.
  if (key.size() != 1) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
}

// `c` must already be in upper case, since only the list is converted here.
bool Holds(const std::string& characters, char c) {
  return c != 0 && UpperCased(characters).find(c) != std::string::npos;
}

// One edit of one cell: the cell's place on the screen and what it takes.
class CellEdit {
 public:
  CellEdit(ProgramState& state, const CodecContext& context, int fieldCode, int row)
      : state_(state),
        context_(context),
        fieldCode_(fieldCode),
        row_(row),
        screenRow_(state.screen.CursorRow()),
        screenColumn_(state.screen.CursorColumn()),
        input_(DescribeCellInput(state.image, context, fieldCode, row)) {}

  std::string Run(std::string key) {
    switch (input_.kind) {
      case CellInputKind::kNone:
        break;
      case CellInputKind::kChoice:
        key = Choice(key);
        break;
      case CellInputKind::kQuickChoice:
        key = QuickChoice(key);
        break;
      case CellInputKind::kEntry:
        key = Entry(key);
        break;
      case CellInputKind::kSwitchedEntry:
        key = SwitchedEntry(key);
        break;
      case CellInputKind::kChannel:
        key = Channel(key);
        break;
    }
    // This runs after each kind of edit but kNone, also when the key stored nothing.
    if (input_.kind != CellInputKind::kNone) {
      UpdateCheckBytes(state_.image, context_, fieldCode_, row_);
    }
    return key;
  }

 private:
  void MoveTo(int columnOffset) {
    state_.screen.MoveCursor(screenRow_,
                             std::clamp(screenColumn_ + columnOffset, 1, kScreenColumns));
  }
  void Store(const std::string& text) {
    StoreCellText(state_.image, context_, fieldCode_, row_, text);
  }
  // Tells whether the key that ended a choice stores it. Esc, arrows and characters outside the
  // choices leave the image alone.
  bool EndsChoice(const std::string& key) const {
    return KeyAccepts(key) || Holds(input_.choices, UpperKey(key));
  }

  // `value` goes in as the text shown and comes back as the option picked. Its length is also the
  // option width ChooseOption works with, so it has to arrive as long as one choice.
  std::string Choose(std::string& value, const std::string& key) {
    MoveTo(input_.column);
    const std::string last = ChooseOption(state_, input_.choices, value, key);
    MoveTo(0);
    return last;
  }

  // `key` is the first key on the way in and the ending key on the way out; callers look at it to
  // decide whether the returned text counts.
  std::string EditEntry(std::string& key, const std::string& initial = std::string(),
                        int cursor = 1) {
    std::string text = initial;
    int scroll = 1;
    const int width = input_.entryWidth;
    MoveTo(input_.column);
    key = EditLine(state_, text, width, width, cursor, scroll, key, input_.entryCharacters);
    MoveTo(0);
    state_.screen.SetCursor(false);
    // EditLine returns a first key it does not take before it sizes the text, so the padding is
    // repeated here.
    text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    return text;
  }

  std::string Choice(const std::string& key) {
    std::string value = input_.current;
    const std::string last = Choose(value, key);
    if (EndsChoice(last)) Store(value);
    return last;
  }

  // A typed character that is a whole choice by itself skips the chooser and is stored as typed.
  // The other keys that matter go through Choose, and `last` then holds the key that ended it.
  std::string QuickChoice(const std::string& key) {
    std::string value;
    std::string last = key;
    const char typed = UpperKey(key);
    if (typed != 0 && ChoiceIndex(typed) >= 0) {
      value = key;
    } else if (Holds(input_.choices, typed) || key == KeySpace || key == KeyBackspace) {
      value = input_.current;
      last = Choose(value, key);
    }
    if (EndsChoice(last)) Store(value);
    return last;
  }

  // The index of the one-character choice `c`, or -1.
  int ChoiceIndex(char c) const {
    const size_t w = static_cast<size_t>(std::max(input_.choiceWidth, 1));
    for (size_t p = 0; p + w <= input_.choices.size(); p += w) {
      // With width 3 and choices "AM FM W  ", W is found at offset 6 and gives 2, while A gives -1
      // because "AM" has two characters.
      const std::string name = UpperCased(Trimmed(input_.choices.substr(p, w)));
      if (name.size() == 1 && name[0] == c) return static_cast<int>(p / w);
    }
    return -1;
  }

  std::string Entry(std::string key) {
    const std::string entry = EditEntry(key);
    // An entry ended by Esc, or refused on its first key, is dropped and the image keeps its
    // value.
    if (key == KeyEnter) Store(entry);
    return key;
  }

  std::string SwitchedEntry(std::string key) {
    if (key == KeySpace || key == KeyBackspace) {
      ToggleCell(state_.image, context_, fieldCode_, row_);
      return key;
    }
    // Enter typed straight on the cell skips the entry and stores this text. After an entry `key`
    // has become the ending key, so Esc there stores nothing.
    std::string text = input_.withoutEntry;
    if (Holds(input_.entryStarters, UpperKey(key))) text = EditEntry(key);
    if (KeyAccepts(key)) Store(text);
    return key;
  }

  std::string Channel(std::string key) {
    const std::string shown = input_.current;
    std::string t = shown;
    MoveTo(0);
    // The text is cut at the right edge: from column 75 at most 80 - 75 + 1 = 6 characters are
    // written.
    state_.screen.Write(t.substr(0, static_cast<size_t>(kScreenColumns - screenColumn_ + 1)));
    MoveTo(0);
    const char typed = UpperKey(key);
    if (key == KeyEsc || key == KeyEnter) {
      // t stays
    } else if (key == KeySpace || key == KeyBackspace) {
      t = Step(t, key == KeySpace);
    } else if (Holds(input_.entryStarters, typed)) {
      // The entry then starts with digitEntry already in the field and the cursor just behind it,
      // so the typed digit is added to it instead of replacing it.
      const bool keepPlan = typed >= '0' && typed <= '9' && !input_.digitEntry.empty();
      const std::string entry = keepPlan ? EditEntry(key, input_.digitEntry,
                                                     static_cast<int>(input_.digitEntry.size()) + 1)
                                         : EditEntry(key);
      if (key != KeyEnter) return key;
      const ShownValue named = ShownAfter(state_.image, context_, fieldCode_, row_, entry);
      if (named.taken) {
        t = named.text;
      } else if (named.refusal.notOnThisRow) {
        return {};
      }
    }
    if (KeyAccepts(key)) {
      // The text is also unchanged after a plain Enter and after an entry that was refused for
      // another reason than its row. These go to StoreShownText, not through Store.
      if (t == shown) {
        StoreShownText(state_.image, context_, fieldCode_, row_);
      } else {
        Store(t);
      }
    }
    return key;
  }

  // The choice after (or before) the one t starts: choices are found by their first four
  // characters; from a text that starts none of them Space goes to the first choice and
  // Backspace to the last.
  std::string Step(const std::string& t, bool forward) const {
    const std::string& list = input_.choices;
    const int w = std::max(input_.choiceWidth, 1);
    const int count = static_cast<int>(list.size()) / w;
    const int p = FindListEntry(list, t.substr(0, 4));
    // Positions count from 1, and a match counts only at the start of a choice. With w = 6,
    // position 13 gives index 2, while position 9 lies inside a choice and gives -1.
    int index = (p > 0 && (p - 1) % w == 0) ? (p - 1) / w : -1;
    if (forward) {
      // With 5 choices, index 4 and index -1 both go on to 0; backward, 0 and -1 both go to 4.
      index = index < 0 || index + 1 >= count ? 0 : index + 1;
    } else {
      index = index <= 0 ? count - 1 : index - 1;
    }
    return list.substr(static_cast<size_t>(index * w), static_cast<size_t>(w));
  }

  ProgramState& state_;
  const CodecContext context_;
  const int fieldCode_;
  const int row_;
  const int screenRow_;
  const int screenColumn_;
  const CellInput input_;
};

}  // namespace

std::string EditCell(ProgramState& state, const CodecContext& context, int fieldCode, int row,
                     const std::string& key) {
  return CellEdit(state, context, fieldCode, row).Run(key);
}

}  // namespace sw7240
