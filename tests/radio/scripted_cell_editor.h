// A CellEditor that plays a script of keys, as a user types them, through small models of
// the option chooser and the line editor, and records how the codec opened them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "base/definition_data.h"
#include "radio/codec.h"

namespace sw7240::test {

inline constexpr const char* kEnter = "\x0D";
inline constexpr const char* kEsc = "\x1B";
inline constexpr const char* kBackspace = "\x08";
inline constexpr const char* kSpace = " ";
// Extended keys start with a zero byte, so the length is given explicitly; without it the string
// would come out empty.
inline const std::string kRight = std::string("\0\x4D", 2);
inline const std::string kLeft = std::string("\0\x4B", 2);
inline const std::string kUp = std::string("\0\x48", 2);

// The image of the stored memory map, all zero.
inline MemoryImage BlankImage() {
  MemoryImage image;
  DefinitionReader reader(DefinitionTableText("memory_map"));
  ReadMemoryMap(reader, image);
  return image;
}

// The image with some bytes set: {address, value} pairs.
inline MemoryImage With(MemoryImage image, const std::vector<std::pair<int, int>>& bytes) {
  for (const auto& [address, value] : bytes) image.WriteByte(address, value);
  return image;
}

// The addresses where two images differ, with the values of the second, for messages.
inline std::string Differences(const MemoryImage& expected, const MemoryImage& actual) {
  std::string out;
  // Only addresses of the expected image are visited, so a difference in size alone gives no
  // message.
  for (int a = 0; a < expected.Size(); ++a) {
    if (expected.ReadByte(a) == actual.ReadByte(a)) continue;
    char line[64];
    std::snprintf(line, sizeof line, " [0x%03X] expected 0x%02X got 0x%02X", a,
                  expected.ReadByte(a), actual.ReadByte(a));
    out += line;
  }
  return out;
}

// A text already as wide as the field, or wider, comes back whole and is never cut.
inline std::string RightAlignedText(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Keys for typing a text: one key per character.
inline std::vector<std::string> Typed(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

// Typing a text, then the key that ends the entry.
inline std::vector<std::string> Entry(const std::string& text, const std::string& last = kEnter) {
  std::vector<std::string> keys = Typed(text);
  keys.push_back(last);
  return keys;
}

// The codec hands in the first key of an action and gets back the key that ended it; the keys in
// between come from the script. Each call is logged before its keys are handled, so a test can
// check how the cell was opened even when the entry is abandoned.
class ScriptedCellEditor final : public CellEditor {
 public:
  struct LineCall {
    int width;
    int columnOffset;
    std::string allowed;
    std::string initial;
    int cursor;
  };

  // The keys after the first one, which the codec is handed by the caller.
  explicit ScriptedCellEditor(std::vector<std::string> keys = {})
      : keys_(keys.begin(), keys.end()) {}

  size_t KeysLeft() const { return keys_.size(); }
  const std::vector<LineCall>& lines() const { return lines_; }
  const std::vector<int>& chooserOffsets() const { return chooserOffsets_; }
  const std::vector<std::string>& shown() const { return shown_; }

  // The options are packed end to end, each as wide as the text passed in, and positions count
  // from 1. Space and Backspace step through them in a ring, while another character found in the
  // options picks or types one.
  void ChooseOption(const std::string& options, std::string& text, std::string& key,
                    int columnOffset = 0) override {
    chooserOffsets_.push_back(columnOffset);
    const size_t w = text.size();
    EXPECT_GT(w, 0u);
    EXPECT_NE(FindOption(options, text), 0) << "chooser opened on '" << text << "'";
    // The expectations above do not stop the test, and a width of zero would leave no option to
    // step to.
    if (w == 0) return;
    // This is where the last option starts: 24 characters in options of 8 give 17.
    const int last = static_cast<int>(options.size() - w) + 1;
    int p = FindOption(options, text);
    if (key == kSpace) {
      // With two options of width 4 the last starts at 5, so a step from 5 would reach 9 and wraps
      // to 1.
      p = p + static_cast<int>(w) > last ? 1 : p + static_cast<int>(w);
      text = options.substr(static_cast<size_t>(p - 1), w);
    } else if (key == kBackspace) {
      p = p - static_cast<int>(w) < 1 ? last : p - static_cast<int>(w);
      text = options.substr(static_cast<size_t>(p - 1), w);
    } else if (key.size() == 1 && key != kEnter && key != kEsc &&
               Upper(options).find(Upper(key)) != std::string::npos) {
      // One-character options need no typing: the key selects its match at once, in the letter
      // case the options use.
      if (w == 1) {
        text = options.substr(Upper(options).find(Upper(key)), 1);
        return;
      }
      const std::string before = text;
      // EditLine replaces the key with the one that ended the entry, which is why Enter is tested
      // only after this call.
      const std::string typed = EditLine(static_cast<int>(w), columnOffset, Printable(), key);
      const int found = FindOption(options, typed);
      // The option is returned as listed, not as typed: with "  10  25" and width 4, typing 25
      // gives "  25". Esc or an unknown text restores the old value.
      text =
          key == kEnter && found != 0 ? options.substr(static_cast<size_t>(found - 1), w) : before;
    }
  }

  std::string EditLine(int width, int columnOffset, const std::string& allowed, std::string& key,
                       const std::string& initial = std::string(),
                       int cursorPosition = 1) override {
    lines_.push_back({width, columnOffset, allowed, initial, cursorPosition});
    std::string text = initial;
    // The text is held at exactly the cell width from here on; each insertion or deletion below
    // must keep that length.
    text.resize(static_cast<size_t>(width), ' ');
    // The key is looked up in upper case but inserted as typed, so a set listing only capitals
    // also admits small letters.
    const auto isAllowed = [&](const std::string& k) {
      return k.size() == 1 && static_cast<unsigned char>(k[0]) >= 32 &&
             allowed.find(Upper(k)) != std::string::npos;
    };
    const auto isEditing = [&](const std::string& k) {
      return k == kEnter || k == kEsc || k == kBackspace || k == kLeft || k == kRight;
    };
    // A key that can neither edit nor be entered does not open the line: the initial text returns
    // padded, the key is unchanged and no script key is used.
    if (!key.empty() && !isEditing(key) && !isAllowed(key)) return text;
    int cursor = std::max(cursorPosition, 1);
    std::string k = key;
    // The key handed in is played first; an empty one means that the script supplies the first key
    // too.
    for (bool first = !key.empty();; first = false) {
      if (!first) k = NextKey();
      if (k == kEnter || k == kEsc) break;
      // The cursor counts from 1 and may stand one past the last column. With "AB  " and the
      // cursor at 3, Backspace leaves "A   " and the cursor at 2.
      if (k == kBackspace && cursor > 1) {
        --cursor;
        text.erase(static_cast<size_t>(cursor - 1), 1);
        text.push_back(' ');
      } else if (k == kLeft && cursor > 1) {
        --cursor;
      } else if (k == kRight && cursor <= width) {
        ++cursor;
      } else if (isAllowed(k) && cursor <= width) {
        // Inserting in the middle pushes the last character off the end. Once the cursor is past
        // the width, further characters are ignored.
        text.insert(static_cast<size_t>(cursor - 1), k);
        text.pop_back();
        ++cursor;
      }
    }
    // The caller tells an accepted entry from an abandoned one by this key, since the text is
    // returned in both cases.
    key = k;
    return text;
  }

  void ShowCell(const std::string& text) override { shown_.push_back(text); }

 private:
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  static std::string Stripped(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return Upper(s.substr(b, s.find_last_not_of(' ') - b + 1));
  }
  static std::string Printable() {
    std::string chars;
    for (int c = 32; c <= 127; ++c) chars.push_back(static_cast<char>(c));
    return chars;
  }
  // Compares without regard to outer blanks or letter case, one option width at a time, so a match
  // cannot straddle two options. Returns a position from 1, or 0 when nothing matches or the value
  // is empty.
  static int FindOption(const std::string& options, const std::string& value) {
    const size_t w = value.size();
    for (size_t i = 0; w > 0 && i + w <= options.size(); i += w) {
      if (Stripped(options.substr(i, w)) == Stripped(value)) return static_cast<int>(i) + 1;
    }
    return 0;
  }
  std::string NextKey() {
    // An exhausted script fails the test but still answers Esc, so the loop in EditLine ends
    // instead of running forever.
    if (keys_.empty()) {
      ADD_FAILURE() << "the editor asked for a key after the script ended";
      return kEsc;
    }
    std::string k = keys_.front();
    keys_.pop_front();
    return k;
  }

  std::deque<std::string> keys_;
  std::vector<LineCall> lines_;
  std::vector<int> chooserOffsets_;
  std::vector<std::string> shown_;
};

}  // namespace sw7240::test
