// SPDX-License-Identifier: GPL-3.0-or-later
// A program state with the memory map, the nine table screens and the channel labels, and
// the memory images the table tests start from.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "base/cp437.h"
#include "base/definition_data.h"
#include "radio/channel_labels.h"
#include "support/fakes.h"
#include "tables/screen_def.h"
#include "tables/table_view.h"

namespace sw7240::test {

struct TableHarness : Harness {
  explicit TableHarness(bool color = true) : Harness(color) {
    DefinitionReader map(DefinitionTableText("memory_map"));
    ReadMemoryMap(map, state.image);
    state.colorDisplay = color;
    LoadTableScreens(state);
    state.channelLabels = BuildChannelLabels();
  }
  // Builds, fills and draws a screen as the dispatcher does when it opens it.
  void Open(int code) {
    state.menuPath = std::to_string(code);
    state.screen.ClearWorkArea();
    BuildScreenLines(state, code);
    FillScreenLines(state, code);
    DrawTableWindow(state, code);
  }
};

// Reads the records of a clone data file (header line, then address, length, hex bytes).
inline void LoadCloneFixture(MemoryImage& image, const std::string& name) {
  std::ifstream in(std::string(SW7240_SOURCE_DIR) + "/tests/tables/" + name, std::ios::binary);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 6) continue;
    const int address = std::stoi(line.substr(0, 4), nullptr, 16);
    Bytes bytes;
    for (size_t i = 6; i + 1 < line.size(); i += 2) {
      bytes.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    image.WriteBytes(address, bytes);
  }
}

// Expected screen text written with the box-drawing characters as UTF-8.
inline std::string Cp(const std::string& utf8) { return Cp437FromUtf8(utf8); }

}  // namespace sw7240::test
