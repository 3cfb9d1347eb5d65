// SPDX-License-Identifier: GPL-3.0-or-later
// Any menu definition and any keys: reading the menu, working its key script and drawing it
// must neither crash nor loop. The input is the definition text, a byte 1, then the keys,
// one byte each (a 0 byte and the byte after it make an extended key).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/state.h"
#include "menu/key_script.h"
#include "menu/menu_draw.h"
#include "menu/menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\x01');
  const std::string definition = input.substr(0, split);
  const std::string keys = split == std::string::npos ? "" : input.substr(split + 1);

  sw7240::DefinitionReader reader(definition);
  sw7240::MenuDef menu = sw7240::ReadMenuDef(reader);
  sw7240::ProgramState state{sw7240::Platform{}};
  std::string path = "6100";
  sw7240::KeyQueue queue;
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string key(1, keys[i]);
    if (keys[i] == '\0' && i + 1 < keys.size()) key.push_back(keys[++i]);
    queue.tokens = sw7240::MenuKeyToken(key);
    for (int step = 0; step <= sw7240::kMaxTokensPerKey; ++step) {
      if (sw7240::RunScriptToken(queue, menu, path, "61").done) break;
      if (step == sw7240::kMaxTokensPerKey) __builtin_trap();  // a key that never ends
    }
    state.colorDisplay = (i % 2) == 0;
    sw7240::DrawMenuFrame(state, menu);
    sw7240::DrawMenuItems(state, menu);
  }
  return 0;
}
