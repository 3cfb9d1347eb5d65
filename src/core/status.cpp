// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/status.h"

#include <algorithm>

#include "base/definition_data.h"
#include "base/text.h"

namespace sw7240 {

namespace {
// Draws the bottom screen row and looks up the error texts shown there. ShowStatus chooses between
// the pending error and the caller's text, and WriteStatusRow paints it beside the product string.
// Both put the cursor back where it was, but leave the colours at 7 on 0.
const std::string kNoText;
}

const std::string& ErrorText(const ProgramState& state, int number) {
  // The result is a reference, so the empty text must be an object that outlives the call.
  if (number < 1 || number > kErrorCount) return kNoText;
  return state.errorMessages[static_cast<size_t>(number)];
}

void ReadErrorTexts(ProgramState& state) {
  DefinitionReader reader(DefinitionTableText("errors"));
  state.errorMessages[0].clear();
  for (int n = 1; n <= kErrorCount; ++n)
    state.errorMessages[static_cast<size_t>(n)] = reader.ReadString();
}

void WriteStatusRow(ProgramState& state, int foreground, int background, std::string_view text) {
  VirtualScreen& screen = state.screen;
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  if (!state.colorDisplay && background >= 9) background -= 8;
  const int productColumn = 79 - static_cast<int>(kProductString.size());
  // Columns 79 and 80 are never written; the product string covers the end of a long text.
  const std::string_view shown = text.substr(0, std::min<size_t>(text.size(), 78));
  screen.SetColor(foreground, background);
  screen.MoveCursor(kScreenRows, 1);
  screen.Write(shown);
  screen.SetColor(7, 0);
  // The product string is 20 characters and starts in column 59, so a 10-character text gets 48
  // blanks; from 58 characters on there is nothing to fill.
  const int fill = productColumn - 1 - static_cast<int>(shown.size());
  if (fill > 0) screen.Write(std::string(static_cast<size_t>(fill), ' '));
  screen.MoveCursor(kScreenRows, productColumn);
  screen.Write(kProductString);
  screen.MoveCursor(row, column);
}

void ShowFileStatus(ProgramState& state) { ShowStatus(state, UpperCased(state.currentFileName)); }

void ShowStatus(ProgramState& state, std::string_view text) {
  if (state.lastError != 0) {
    std::string line = "ERROR: " + ErrorText(state, state.lastError);
    if (!state.errorDetail.empty()) line += "; " + state.errorDetail;
    WriteStatusRow(state, 0, 15, line);
  } else {
    WriteStatusRow(state, 7, 0, text);
  }
  if (state.menuPath.size() == 2) {
    VirtualScreen& screen = state.screen;
    const int row = screen.CursorRow();
    const int column = screen.CursorColumn();
    screen.SetColor(7, 0);
    screen.MoveCursor(1, 2);
    screen.Write("[ ESC ]..Top Menu");
    screen.MoveCursor(row, column);
  }
  // Cleared only after drawing, so an error is shown once and the next call shows its own text; a
  // caller that still needs the number must read it before.
  state.lastError = 0;
  state.errorDetail.clear();
}

}  // namespace sw7240
