// SPDX-License-Identifier: GPL-3.0-or-later
// The command dispatcher: one step of the program, driven by the menu path.
//
// The menu path is a string of two-digit codes: the current table screen (61-69), then "00"
// while the menu bar is open, then the code of each open pull-down (10, 20, 30, 40), 33 for
// the RS-232C Port box, and the code of a command about to run (11-14, 31, 32, 41). A step
// acts on the last code (one key-script token of a menu, the table browser, or a command),
// then repaints what the change of the path needs: the table, and the menus along the path
// from the bar outwards.
#pragma once

#include <functional>
#include <string>

#include "comm/clone_engine.h"
#include "core/state.h"

namespace sw7240 {

// What a step can run beyond the menus. The program uses its own (ProgramActions); tests put
// recorders in their place.
struct DispatchActions {
  std::function<int(ProgramState&, std::string& name)> selectFile;
  std::function<int(ProgramState&, const std::string&name)> loadFile, saveFile;
  std::function<void(ProgramState&)> runCommandShell;
  std::function<int(ProgramState&, CloneMode)> cloneTransfer;
  std::function<int(ProgramState&)> printCurrent;
  std::function<void(ProgramState&, int screenCode)> browseTable, buildScreenLines, fillScreenLines,
      drawTableWindow;
};

DispatchActions ProgramActions();

// One turn of the main loop. Quit throws EndProgram{0}.
void DispatchStep(ProgramState& state);
void DispatchStep(ProgramState& state, const DispatchActions& actions);

}  // namespace sw7240
