// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the user's work on every way out of the program, and every memory that went to or came
// from a radio on the screen, in the state folder (platform/state_folder.h).
//
// How it works: the image counts as saved while it equals the last file loaded or saved (the
// image start-up left counts as one) or the last memory read from or written to a radio. Before
// every key wait it checks whether that still holds; when it does not, a recovery copy is
// readied for the crash handlers, which write it if the process dies, and when it holds again
// the readied copy is dropped. At an ordinary end (Quit, Ctrl+C, a termination signal, a
// terminal gone, an error) End keeps the image as a recovery copy unless it is saved; so does
// a Load or Clone In that replaces an image not saved, with the image it replaced. What the
// user should know (the copy's name, a copy that could not be kept) is gathered as lines for
// standard error, said once the terminal is given back.
#pragma once

#include <optional>
#include <string>

#include "core/image_watch.h"
#include "radio/memory_image.h"

namespace sw7240 {

class StateFolder;

class WorkKeeper final : public ImageWatch {
 public:
  // Nothing is kept without a folder.
  explicit WorkKeeper(StateFolder* folder) : folder_(folder) {}
  ~WorkKeeper() override;
  WorkKeeper(const WorkKeeper&) = delete;
  WorkKeeper& operator=(const WorkKeeper&) = delete;

  // Start-up is over: the image as it stands is the file's.
  void Start(const ProgramState& state);
  void BeforeKeyWait(const ProgramState& state) override;
  void MatchesFile(const ProgramState& state) override;
  void MatchesRadio(const ProgramState& state, bool readFromRadio) override;
  // Keeps `before` as a recovery copy when it was not saved.
  void Replaced(const ProgramState& state, const MemoryImage& before,
                std::string_view command) override;
  // Keeps the image in the history, marked as failed at that block.
  void WriteFailed(const ProgramState& state, int block, int blockCount) override;
  // The program ends: keeps the image as a recovery copy unless it is saved.
  void End(const ProgramState& state);

  // Lines for standard error, each ended by a newline.
  const std::string& Farewell() const { return farewell_; }

 private:
  bool Saved(const MemoryImage& image) const;
  // The port's device, or "COM1" when none is known.
  static std::string Device(const ProgramState& state);
  void KeepRecoveryCopy(const ProgramState& state);
  void Tell(const std::string& what, const std::string& problem, bool firstTelling);

  StateFolder* folder_;
  bool started_ = false;
  std::optional<Bytes> file_;   // the last file loaded or saved
  std::optional<Bytes> radio_;  // the last memory read from or written to a radio
  Bytes watched_;               // the image at the last key wait
  bool baselineMoved_ = false;  // a file or radio matched since the last key wait
  bool rescueReady_ = false;
  bool ended_ = false;
  std::string farewell_;
};

}  // namespace sw7240
