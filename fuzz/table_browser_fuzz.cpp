// SPDX-License-Identifier: GPL-3.0-or-later
// Any screen definitions, any memory image and any keys: reading the screens, building,
// filling and drawing a table and browsing it with the keys must neither crash nor read
// outside a line. The input is the definition text (empty: the stored screens), a byte 1,
// a byte choosing the screen, the image bytes up to a byte 2, then the keys, one byte each
// (a 0 byte and the byte after it make an extended key).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "base/definition_data.h"
#include "core/state.h"
#include "platform/terminal.h"
#include "radio/channel_labels.h"
#include "tables/browser.h"
#include "tables/screen_def.h"
#include "tables/table_view.h"

namespace {

struct KeysEnded {};

class KeyTerminal final : public sw7240::Terminal {
 public:
  explicit KeyTerminal(std::deque<std::string> keys) : keys_(std::move(keys)) {}
  void Present(const sw7240::VirtualScreen&) override {}
  std::optional<std::string> ReadKey(int timeoutMs) override {
    if (timeoutMs >= 0) return std::nullopt;
    if (keys_.empty()) throw KeysEnded{};
    std::string k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool SupportsColor() const override { return true; }

 private:
  std::deque<std::string> keys_;
};

std::string Take(const std::string& input, size_t& at, char end) {
  const size_t stop = input.find(end, at);
  std::string part = input.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
  at = stop == std::string::npos ? input.size() : stop + 1;
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  std::string definitions = Take(input, at, '\x01');
  const int code =
      sw7240::kFirstTableCode +
      (at < input.size() ? static_cast<uint8_t>(input[at++]) % sw7240::kTableScreenCount : 0);
  const std::string imageBytes = Take(input, at, '\x02');
  std::deque<std::string> keys;
  for (; at < input.size(); ++at) {
    std::string key(1, input[at]);
    if (input[at] == '\0' && at + 1 < input.size()) key.push_back(input[++at]);
    if (key != "\x03") keys.push_back(key);  // Ctrl+C would end the program
  }

  KeyTerminal terminal(keys);
  sw7240::Platform platform;
  platform.terminal = &terminal;
  sw7240::ProgramState state{platform};
  sw7240::DefinitionReader map(sw7240::DefinitionTableText("memory_map"));
  sw7240::ReadMemoryMap(map, state.image);
  state.image.WriteBytes(0, imageBytes.substr(0, static_cast<size_t>(state.image.Size())));
  state.channelLabels = sw7240::BuildChannelLabels();
  state.colorDisplay = (size % 2) == 0;
  state.tables = definitions.empty() ? sw7240::ReadTableSet(sw7240::DefinitionTableText("screens"),
                                                            state.colorDisplay)
                                     : sw7240::ReadTableSet(definitions, state.colorDisplay);
  state.menuPath = std::to_string(code);
  sw7240::BuildScreenLines(state, code);
  sw7240::FillScreenLines(state, code);
  sw7240::DrawTableWindow(state, code);
  try {
    for (int turn = 0; turn < 64; ++turn) {
      state.menuPath = std::to_string(code);
      sw7240::BrowseTable(state, code);
    }
  } catch (const KeysEnded&) {
  }
  for (int i = 1; i <= sw7240::ScreenLineCount(state); ++i) {
    if (state.screenLines[static_cast<size_t>(i)].size() != 80) __builtin_trap();
  }
  return 0;
}
