// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menus.h"

#include <algorithm>

#include "core/read_key.h"
#include "menu/key_script.h"

namespace sw7240 {

namespace {

// Builds the menus from the definition data and drives them with keys. Strings are padded or cut
// to fixed lengths while they are read. RunMenuStep reads a key only when the shared queue in
// state.menus is empty, so tokens left by one menu can be finished in another on the next call.
std::string Fixed(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

// The definition data holds 16-bit integers.
int16_t ReadShort(DefinitionReader& reader) { return static_cast<int16_t>(reader.ReadInt()); }

}  // namespace

MenuDef ReadMenuDef(DefinitionReader& reader) {
  MenuDef menu;
  menu.top = ReadShort(reader);
  menu.left = ReadShort(reader);
  menu.title = Fixed(reader.ReadString(), kMenuTitleWidth);
  menu.itemCount = ReadShort(reader);
  menu.width = ReadShort(reader);
  menu.height = ReadShort(reader);
  // The end of the data stops the loop even when the count promises more items.
  for (int i = 0; i < menu.itemCount && !reader.AtEnd(); ++i) {
    MenuItem item;
    item.caption = Fixed(reader.ReadString(), kMenuCaptionWidth);
    // An empty string becomes a blank here, which DrawMenuItems takes as no hot key.
    item.hotKey = Fixed(reader.ReadString(), 1)[0];
    item.hotOffset = ReadShort(reader);
    item.width = ReadShort(reader);
    item.row = ReadShort(reader);
    item.column = ReadShort(reader);
    menu.items.push_back(item);
  }
  // The leading dot lets LookUpKeyToken find the first binding in the same way as the others.
  std::string script = ".";
  for (;;) {
    const std::string binding = reader.ReadString();
    script += binding;
    script += '.';
    if (binding.empty()) break;
  }
  // Bindings beyond this length are cut off and can no longer be found.
  menu.script = Fixed(std::move(script), kMenuScriptLength);
  menu.selection = 0;
  return menu;
}

void LoadMenus(ProgramState& state) {
  DefinitionReader reader(DefinitionTableText("menus"));
  MenuSet& menus = state.menus;
  // One reader runs through all the menus, so this order must match the order of the data.
  for (MenuDef* menu :
       {&menus.top, &menus.file, &menus.menu, &menus.clone, &menus.print, &menus.port}) {
    *menu = ReadMenuDef(reader);
  }
  // The menus not set here keep the 0 from ReadMenuDef.
  menus.top.selection = 1;
  menus.menu.selection = 1;
  menus.port.selection = 1;
  menus.keyQueue = KeyQueue{};
}

std::string TranslateMenuKey(ProgramState& state) { return MenuKeyToken(ReadKey(state)); }

bool RunMenuStep(ProgramState& state, MenuDef& menu) {
  KeyQueue& queue = state.menus.keyQueue;
  if (queue.tokens.empty()) queue.tokens = TranslateMenuKey(state);
  const ScriptStep step = RunScriptToken(queue, menu, state.menuPath, state.homePath);
  // Topic 0 counts as a request; only the default of -1 means none.
  if (step.helpTopic >= 0) ShowHelp(state, step.helpTopic);
  return step.done;
}

void ShowHelp(ProgramState& state, int) {
  state.screen.MoveCursor(10, 10);
  state.screen.WriteLine("HELP");
  ReadKey(state);
}

}  // namespace sw7240
