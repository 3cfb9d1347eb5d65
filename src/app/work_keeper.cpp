// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/work_keeper.h"

#include "core/state.h"
#include "files/clone_file.h"
#include "files/history.h"
#include "platform/serial_port.h"
#include "platform/state_folder.h"

namespace sw7240 {

namespace {

std::string Header(const ProgramState& state) { return state.modelCode + state.modelVersion; }

}  // namespace

WorkKeeper::~WorkKeeper() {
  if (rescueReady_) StateFolder::DisarmRescueCopy();
}

void WorkKeeper::Start(const ProgramState& state) {
  started_ = true;
  file_ = state.image.Raw();
  watched_ = *file_;
}

bool WorkKeeper::Saved(const MemoryImage& image) const {
  const Bytes& now = image.Raw();
  return (file_ && now == *file_) || (radio_ && now == *radio_);
}

void WorkKeeper::BeforeKeyWait(const ProgramState& state) {
  if (!started_ || folder_ == nullptr || ended_) return;
  if (!baselineMoved_ && state.image.Raw() == watched_) return;
  baselineMoved_ = false;
  watched_ = state.image.Raw();
  if (Saved(state.image)) {
    if (rescueReady_) StateFolder::DisarmRescueCopy();
    rescueReady_ = false;
    return;
  }
  // A folder that cannot be used is told at the end, when the copy is really needed.
  rescueReady_ = folder_
                     ->ArmRescueCopy(state.currentFileName, DscIdText(state.image),
                                     CloneFileText(state.image, Header(state)))
                     .empty();
}

void WorkKeeper::MatchesFile(const ProgramState& state) {
  file_ = state.image.Raw();
  baselineMoved_ = true;
}

void WorkKeeper::MatchesRadio(const ProgramState& state, bool readFromRadio) {
  radio_ = state.image.Raw();
  baselineMoved_ = true;
  if (folder_ == nullptr) return;
  std::string device;
  if (state.platform.serial) device = state.platform.serial->DevicePath(state.serialPortNumber);
  if (device.empty()) device = "COM" + std::to_string(state.serialPortNumber);
  const KeepResult kept =
      KeepImage(*folder_, readFromRadio ? KeptKind::kFromRadio : KeptKind::kToRadio, device,
                state.image, Header(state));
  Tell(readFromRadio ? "the memory read from the radio is not in the history"
                     : "the memory written to the radio is not in the history",
       kept.problem, kept.firstTelling);
}

void WorkKeeper::End(const ProgramState& state) {
  if (ended_) return;
  ended_ = true;
  for (const std::string& notice : state.notices) farewell_ += "sw7240: " + notice + "\n";
  if (!started_) return;
  if (folder_ == nullptr || Saved(state.image)) return;
  const KeepResult kept =
      KeepImage(*folder_, KeptKind::kRecovery, state.currentFileName, state.image, Header(state));
  // Kept (or failed for good): a crash from here on has nothing more to keep.
  StateFolder::DisarmRescueCopy();
  rescueReady_ = false;
  if (!kept.path.empty())
    farewell_ += "sw7240: the unsaved changes are kept in " + kept.path + "\n";
  Tell("the unsaved changes could not be kept", kept.problem, true);
}

void WorkKeeper::Tell(const std::string& what, const std::string& problem, bool firstTelling) {
  if (problem.empty() || !firstTelling) return;
  farewell_ += "sw7240: " + what + ": " + problem + "\n";
}

}  // namespace sw7240
