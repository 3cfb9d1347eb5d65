// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_commands.h"

#include "core/status.h"
#include "files/clone_file.h"
#include "platform/terminal.h"

namespace sw7240 {

namespace {

// The error number that both commands return when the platform has no file layer.
constexpr int kNoFileLayer = 68;

void ShowProgress(ProgramState& state, std::string_view text) {
  ShowStatus(state, text);
  // Presented at once, because the command holds up the program until it is done; a state without
  // a terminal skips this.
  if (state.platform.terminal) state.terminal().Present(state.screen);
}

}  // namespace

int LoadFile(ProgramState& state, const std::string& name) {
  state.lastError = 0;
  if (!state.platform.files) return state.lastError = kNoFileLayer;
  // The progress text goes in as a callback, so ReadCloneFile decides when it appears; SaveFile
  // shows its own before any file work.
  const CloneFileResult result =
      ReadCloneFile(state.files(), name, state.modelCode + state.modelVersion, state.image,
                    [&state] { ShowProgress(state, "Loading ..."); });
  return state.lastError = result.error;
}

int SaveFile(ProgramState& state, const std::string& name) {
  state.lastError = 0;
  ShowProgress(state, "Saving ...");
  if (!state.platform.files) return state.lastError = kNoFileLayer;
  const CloneFileResult result = WriteCloneFile(state.files(), state.platform.stateFolder, name,
                                                state.modelCode + state.modelVersion, state.image);
  // Queued even when the save failed; WorkKeeper::End turns it into a line of the farewell.
  if (!result.notice.empty()) state.notices.push_back(result.notice);
  return state.lastError = result.error;
}

}  // namespace sw7240
