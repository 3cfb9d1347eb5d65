// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/clone_transfer.h"

#include <algorithm>
#include <optional>

#include "base/keys.h"
#include "core/status.h"
#include "platform/line_trace.h"
#include "platform/serial_port.h"
#include "platform/terminal.h"

namespace sw7240 {

namespace {

// Keys while a transfer runs: Esc stops it where stopping is allowed; Ctrl+C, a signal or a
// terminal gone asks the program to end, which stops it too; Ctrl+Z asks to stop the job once
// the transfer is over, which stops it as well. Every other key is dropped.
class ScreenStop {
 public:
  ScreenStop(ProgramState& state, bool escStops) : state_(state), escStops_(escStops) {}

  CancelToken Token() {
    return CancelToken(state_.terminal().InputDescriptor(), [this](CancelToken& token) {
      for (;;) {
        std::optional<std::string> key;
        try {
          key = state_.terminal().ReadKey(0);
        } catch (const EndProgram& end) {
          endStatus = end.status;
          return token.Cancel();
        }
        if (!key) return;
        if (*key == KeyCtrlC) {
          endStatus = 0;
          return token.Cancel();
        }
        if (*key == KeyCtrlZ) {
          stopJob = true;
          return token.Cancel();
        }
        if (*key == KeyEsc && escStops_) return token.Cancel();
      }
    });
  }
  void EscStops(bool stops) { escStops_ = stops; }

  std::optional<int> endStatus;
  bool stopJob = false;

 private:
  ProgramState& state_;
  bool escStops_;
};

}  // namespace

CloneProgressListener StatusLineProgress(ProgramState& state) {
  return [&state](const CloneProgress& progress) {
    const int total = progress.blockCount;
    const int shown = std::clamp(progress.block, 0, total);
    const char* what = progress.finishing                ? "Clone Out finishing "
                       : progress.mode == CloneMode::kIn ? "Receiving "
                                                         : "Sending ";
    ShowStatus(state, std::string(what) + std::string(static_cast<size_t>(shown), 'o') +
                          std::string(static_cast<size_t>(total - shown), '.'));
    state.terminal().Present(state.screen);
  };
}

int CloneTransfer(ProgramState& state, CloneMode mode) {
  return CloneTransfer(state, mode, CloneTiming{});
}

int CloneTransfer(ProgramState& state, CloneMode mode, const CloneTiming& timing) {
  state.lastError = 0;
  state.cloneOutBlock = 0;
  CloneResult result;
  // Nothing is sent while connecting, so Esc may stop a Clone Out there too.
  ScreenStop stop(state, true);
  CancelToken connecting = stop.Token();
  SerialPorts* ports = state.platform.serial;
  const std::string name = ports ? ports->PortName(state.serialPortNumber) : "";
  LineOpen open;
  if (!name.empty()) {
    if (const std::string problem = ports->Check(name); problem.empty()) {
      open = ports->Open(name, state.serialLineSpeed, connecting.Descriptor());
    } else {
      open.reason = problem;
    }
  }
  if (connecting.Cancelled() || open.stopped) {
    open.line.reset();
    result.outcome = CloneOutcome::kStopped;
  } else if (open.line) {
    if (state.platform.trace) {
      open.line = TracedLine(std::move(open.line), *state.platform.trace, name);
    }
    stop.EscStops(mode == CloneMode::kIn);
    CancelToken cancel = stop.Token();
    CloneJob job;
    job.mode = mode;
    job.model = state.modelCode + state.modelVersion;
    job.timing = timing;
    const CloneProgressListener shown = StatusLineProgress(state);
    result = RunClone(job, *open.line, state.clock(), state.image, cancel,
                      [&state, &shown](const CloneProgress& p) {
                        // How far a Clone Out went, for the history when it fails.
                        if (p.mode == CloneMode::kOut) state.cloneOutBlock = p.block;
                        shown(p);
                      });
  } else if (state.platform.trace && !name.empty()) {
    state.platform.trace->Note(name, "not opened: " + open.reason);
  }
  open.line.reset();  // the port is closed before anything else happens
  state.lastError = CloneErrorNumber(result);
  if (stop.endStatus) {
    if (mode == CloneMode::kIn) throw EndProgram{*stop.endStatus};
    state.pendingEnd = stop.endStatus;
  } else if (stop.stopJob) {
    state.terminal().StopJob();  // its outcome shows once the job is continued
  }
  return state.lastError;
}

}  // namespace sw7240
