// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/read_key.h"

#include "base/keys.h"
#include "platform/terminal.h"

namespace sw7240 {

std::string ReadKey(ProgramState& state) {
  Terminal& terminal = state.terminal();
  if (state.imageWatch) state.imageWatch->BeforeKeyWait(state);
  terminal.Present(state.screen);
  // Keys typed ahead are lost, but not a Ctrl+C or Ctrl+Z among them: the user asked to end or
  // to stop, and a raw terminal sends no signal for either.
  for (const std::string& ahead : terminal.TakeTypedAhead()) {
    if (ahead == KeyCtrlC) throw EndProgram{0};
    if (ahead == KeyCtrlZ) terminal.StopJob();
  }
  for (;;) {
    std::optional<std::string> key = terminal.ReadKey(-1);
    if (key && *key == KeyCtrlZ) {
      terminal.StopJob();
      continue;
    }
    if (!key && !state.keyRead && state.redrawInNewColours &&
        terminal.SupportsColor() != state.colorDisplay) {
      state.redrawInNewColours(state);
      terminal.Present(state.screen);
    }
    if (!key || key->empty()) continue;
    if (*key == KeyCtrlC) throw EndProgram{0};
    state.keyRead = true;
    return *key;
  }
}

void TestColorDisplay(ProgramState& state) {
  state.terminal().TakeAnswers();
  state.screen.SetMaxBackground(state.terminal().SupportsColor() ? 15 : 7);
  state.lastError = state.screen.SetColor(0, 15);
  state.colorDisplay = state.lastError == 0;
  state.lastError = 0;
  state.screen.SetColor(7, 0);
}

}  // namespace sw7240
