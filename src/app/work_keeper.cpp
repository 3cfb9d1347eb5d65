// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/work_keeper.h"

#include "base/text.h"
#include "core/state.h"
#include "files/clone_file.h"
#include "files/history.h"
#include "platform/serial_port.h"
#include "platform/state_folder.h"

namespace sw7240 {

namespace {

std::string Header(const ProgramState& state) { return state.modelCode + state.modelVersion; }

}  // namespace

// A copy still armed would otherwise stay ready for the crash handlers after this keeper is gone.
WorkKeeper::~WorkKeeper() {
  if (rescueReady_) StateFolder::DisarmRescueCopy();
}

void WorkKeeper::Start(const ProgramState& state) {
  started_ = true;
  file_ = state.image.Raw();
  watched_ = *file_;
}

// Compares contents instead of tracking edits, so a change undone by hand counts as saved again. A
// baseline not yet set matches nothing.
bool WorkKeeper::Saved(const MemoryImage& image) const {
  const Bytes& now = image.Raw();
  return (file_ && now == *file_) || (radio_ && now == *radio_);
}

void WorkKeeper::BeforeKeyWait(const ProgramState& state) {
  if (!started_ || folder_ == nullptr || ended_) return;
  // The quick way out while nothing has changed. The flag is needed because a Save leaves the
  // image alone yet can turn it from unsaved to saved; without the flag the armed copy would stay
  // armed.
  if (!baselineMoved_ && state.image.Raw() == watched_) return;
  baselineMoved_ = false;
  watched_ = state.image.Raw();
  if (Saved(state.image)) {
    if (rescueReady_) StateFolder::DisarmRescueCopy();
    rescueReady_ = false;
    return;
  }
  // A folder that cannot be used is told at the end, when the copy is really needed.
  // Readied even when the folder cannot be used: a crash then says why, as an end would.
  folder_->ArmRescueCopy(state.currentFileName, DscIdText(state.image),
                         CloneFileText(state.image, Header(state)));
  rescueReady_ = true;
}

void WorkKeeper::MatchesFile(const ProgramState& state) {
  file_ = state.image.Raw();
  baselineMoved_ = true;
}

// Asks the platform for the device name; an empty answer or a missing serial layer gives COM and
// the port number, such as COM2 for port 2.
std::string WorkKeeper::Device(const ProgramState& state) {
  std::string device;
  if (state.platform.serial) device = state.platform.serial->PortName(state.serialPortNumber);
  if (device.empty()) device = "COM" + std::to_string(state.serialPortNumber);
  return device;
}

void WorkKeeper::MatchesRadio(const ProgramState& state, bool readFromRadio) {
  // The file's baseline is left alone, so the image counts as saved when it equals either of the
  // two.
  radio_ = state.image.Raw();
  baselineMoved_ = true;
  if (folder_ == nullptr) return;
  const KeepResult kept =
      KeepImage(*folder_, readFromRadio ? KeptKind::kFromRadio : KeptKind::kToRadio, Device(state),
                state.image, Header(state));
  Tell(readFromRadio ? "the memory read from the radio is not in the history"
                     : "the memory written to the radio is not in the history",
       kept.problem, kept.firstTelling);
}

void WorkKeeper::Replaced(const ProgramState& state, const MemoryImage& before,
                          std::string_view command) {
  // Asks about `before`, since state.image already holds the new memory. Callers must come here
  // ahead of MatchesFile or MatchesRadio, as the dispatcher does: those overwrite a baseline, and
  // an image that was saved could then look unsaved.
  if (!started_ || folder_ == nullptr || ended_ || Saved(before)) return;
  const KeepResult kept =
      KeepImage(*folder_, KeptKind::kRecovery, state.currentFileName, before, Header(state));
  const std::string what = "the unsaved changes that the " + std::string(command) + " replaced";
  if (!kept.path.empty()) {
    farewell_ += "sw7240: " + what + " are kept in " + ShownName(kept.path) + "\n";
  }
  Tell(what + " could not be kept", kept.problem, kept.firstTelling);
}

void WorkKeeper::WriteFailed(const ProgramState& state, int block, int blockCount) {
  // The radio's baseline is not touched here, so a write that failed part way does not make the
  // image count as saved.
  if (folder_ == nullptr) return;
  const KeepResult kept = KeepImage(*folder_, CopyKind::FailedWrite(block, blockCount),
                                    Device(state), state.image, Header(state));
  Tell("the memory written in part to the radio is not in the history", kept.problem,
       kept.firstTelling);
}

void WorkKeeper::End(const ProgramState& state) {
  if (ended_) return;
  // From here on a second End, BeforeKeyWait and Replaced do nothing.
  ended_ = true;
  std::vector<std::string> notices = state.notices;
  if (state.platform.files != nullptr) {
    for (std::string& notice : state.platform.files->TakeNotices()) notices.push_back(notice);
  }
  for (const std::string& notice : notices)
    farewell_ += "sw7240: " + ControlsEscaped(notice) + "\n";
  // Runs before the folder's notices are taken, so that notes the folder adds while keeping the
  // copy still reach the farewell.
  if (started_ && folder_ != nullptr && !Saved(state.image)) KeepRecoveryCopy(state);
  if (folder_ != nullptr) {
    for (const std::string& notice : folder_->TakeNotices())
      farewell_ += "sw7240: " + notice + "\n";
  }
}

void WorkKeeper::KeepRecoveryCopy(const ProgramState& state) {
  const KeepResult kept =
      KeepImage(*folder_, KeptKind::kRecovery, state.currentFileName, state.image, Header(state));
  // Kept (or failed for good): a crash from here on has nothing more to keep.
  StateFolder::DisarmRescueCopy();
  rescueReady_ = false;
  if (!kept.path.empty()) {
    farewell_ += "sw7240: the unsaved changes are kept in " + ShownName(kept.path) + "\n";
  }
  // Passes true in place of kept.firstTelling: the loss of the final copy is reported even if the
  // same problem was told before.
  Tell("the unsaved changes could not be kept", kept.problem, true);
}

// An empty problem means there is nothing to report; one the caller marks as told before is left
// out.
void WorkKeeper::Tell(const std::string& what, const std::string& problem, bool firstTelling) {
  if (problem.empty() || !firstTelling) return;
  farewell_ += "sw7240: " + what + ": " + problem + "\n";
}

}  // namespace sw7240
