// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dispatcher.h"

#include <cctype>
#include <utility>

#include "app/file_commands.h"
#include "comm/clone_transfer.h"
#include "core/status.h"
#include "files/dos_services.h"
#include "files/file_dialog.h"
#include "menu/key_script.h"
#include "menu/menu_draw.h"
#include "menu/menus.h"
#include "platform/terminal.h"
#include "print/print_current.h"
#include "tables/browser.h"
#include "tables/table_view.h"

namespace sw7240 {

namespace {

bool IsTableCode(int code) { return TableSet::IsTableCode(code); }

// Back to the current table with every menu closed. The first code is always the table's;
// a path that a malformed script left without one falls back on HomePath.
void CloseAllMenus(ProgramState& state) {
  std::string table = state.menuPath.substr(0, 2);
  if (table.size() < 2 || !IsTableCode(PathCode(table, 0))) table = state.homePath;
  state.menuPath = table;
}

// Acts on the last code of the path; true when the step is over.
// A Clone Out or Clone In; when it succeeds, the image is what the radio holds, so it counts as
// kept there. A Clone Out that failed part way is kept too: the radio holds some of it.
void RunClone(ProgramState& state, const DispatchActions& actions, CloneMode mode) {
  const MemoryImage before = state.image;
  state.cloneOutBlock = 0;
  const int result = actions.cloneTransfer(state, mode);
  if (state.imageWatch == nullptr) return;
  if (result == 0) {
    if (mode == CloneMode::kIn && state.image.Raw() != before.Raw()) {
      state.imageWatch->Replaced(state, before, "Clone In");
    }
    state.imageWatch->MatchesRadio(state, mode == CloneMode::kIn);
  } else if (mode == CloneMode::kOut && state.cloneOutBlock > 0) {
    state.imageWatch->WriteFailed(state, state.cloneOutBlock,
                                  static_cast<int>(state.image.Blocks().size()));
  }
}

bool ActOnCode(ProgramState& state, const DispatchActions& actions, std::string& pathAtEntry) {
  const int code = LastPathCode(state.menuPath);
  if (MenuDef* menu = state.menus.ForCode(code)) {
    const bool done = RunMenuStep(state, *menu);
    // The port follows the highlight of the RS-232C Port box at every step.
    if (code == 33) state.serialPortNumber = state.menus.port.selection;
    return done;
  }
  if (IsTableCode(code)) {
    actions.browseTable(state, code);
    return true;
  }
  switch (code) {
    case 11: {  // Load
      std::string name = "*.QLX";
      if (actions.selectFile(state, name) == 0) {
        const MemoryImage before = state.image;
        const int read = actions.loadFile(state, name);
        if (state.imageWatch && state.image.Raw() != before.Raw()) {
          state.imageWatch->Replaced(state, before, "Load");
        }
        if (read == 0) {
          state.currentFileName = name;
          if (state.imageWatch) state.imageWatch->MatchesFile(state);
        }
      }
      CloseAllMenus(state);
      pathAtEntry.clear();  // the image changed: every table is built anew
      return true;
    }
    case 12: {  // Save
      std::string name = state.currentFileName;
      if (actions.selectFile(state, name) == 0 && actions.saveFile(state, name) == 0) {
        state.currentFileName = name;
        if (state.imageWatch) state.imageWatch->MatchesFile(state);
      }
      CloseAllMenus(state);
      return true;
    }
    case 13:  // Dos
      actions.runCommandShell(state);
      CloseAllMenus(state);
      return true;
    case 14:  // Quit: at once, without a question (work not saved is kept as a recovery copy)
      throw EndProgram{0};
    case 31:  // Clone Out
      RunClone(state, actions, CloneMode::kOut);
      CloseAllMenus(state);
      // Ctrl+C or a signal came while the radio was being written: end now that it is.
      if (const std::optional<int> end = std::exchange(state.pendingEnd, std::nullopt)) {
        throw EndProgram{*end};
      }
      return true;
    case 32:  // Clone In
      RunClone(state, actions, CloneMode::kIn);
      CloseAllMenus(state);
      pathAtEntry.clear();
      return true;
    case 41:  // Print Current: the Print pull-down stays open
      actions.printCurrent(state);
      DropLastCode(state.menuPath, state.homePath);
      return true;
    default:
      // A code nothing runs (only a malformed script makes one): drop it, as a command
      // that has finished, so the next turn waits for a key instead of meeting it again.
      DropLastCode(state.menuPath, state.homePath);
      return true;
  }
}

void Redraw(ProgramState& state, const DispatchActions& actions, const std::string& pathAtEntry) {
  const std::string& path = state.menuPath;
  if (path.size() < 2) return;
  const size_t last = path.size() - 2;
  size_t start = 0;
  if (pathAtEntry.size() >= 2 && LastPathCode(pathAtEntry) == LastPathCode(path)) {
    start = last;
  } else if (LastPathCode(path) > 60) {
    state.screen.ClearWorkArea();
    start = last;
  }
  for (size_t position = start; position + 1 < path.size(); position += 2) {
    const int code = PathCode(path, position);
    if (MenuDef* menu = state.menus.ForCode(code)) {
      DrawMenuFrame(state, *menu);
      DrawMenuItems(state, *menu);
    } else if (IsTableCode(code)) {
      // A table whose code stood in the path before the step (as a code, at an odd 1-based
      // position) still has its lines; any other is built from the image first.
      const size_t seen = pathAtEntry.find(path.substr(position, 2));
      if (seen == std::string::npos || seen % 2 == 1) {
        actions.buildScreenLines(state, code);
        actions.fillScreenLines(state, code);
      }
      actions.drawTableWindow(state, code);
    }
  }
}

}  // namespace

DispatchActions ProgramActions() {
  DispatchActions a;
  a.selectFile = SelectFile;
  a.loadFile = LoadFile;
  a.saveFile = SaveFile;
  a.runCommandShell = RunCommandShell;
  a.cloneTransfer = [](ProgramState& state, CloneMode mode) { return CloneTransfer(state, mode); };
  a.printCurrent = PrintCurrent;
  a.browseTable = BrowseTable;
  a.buildScreenLines = BuildScreenLines;
  a.fillScreenLines = FillScreenLines;
  a.drawTableWindow = DrawTableWindow;
  return a;
}

void DispatchStep(ProgramState& state) { DispatchStep(state, ProgramActions()); }

void DispatchStep(ProgramState& state, const DispatchActions& actions) {
  std::string pathAtEntry = state.menuPath;
  bool done = false;
  while (!done) {
    ShowFileStatus(state);
    done = ActOnCode(state, actions, pathAtEntry);
  }
  Redraw(state, actions, pathAtEntry);
}

}  // namespace sw7240
