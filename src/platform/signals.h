// SPDX-License-Identifier: GPL-3.0-or-later
// Signals while the program holds the terminal.
//
// How it works: the termination signals (SIGTERM, SIGHUP, SIGINT; a limit reached, SIGXCPU and
// SIGXFSZ; and the others whose default ends a process: SIGUSR1, SIGUSR2, SIGALRM, SIGPWR,
// SIGVTALRM, SIGPROF, SIGSTKFLT), SIGWINCH and SIGCONT are written, one byte each, to a pipe
// that the key wait polls, so they are handled in the program's own flow: a resize redraws, a
// termination ends the program through EndProgram with the terminal given back. A second
// termination signal before the first was handled (the program is busy) gives the terminal
// back from the handler and ends the program at once. SIGTSTP gives the terminal back, stops,
// and on continuing reports SIGCONT so that the terminal is taken again. Crash signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP, and SIGQUIT from outside) give
// the terminal back from the handler, with async-signal-safe calls only, and then take their
// default action. Both handlers that end the process at once first write the recovery copy
// readied in the state folder (WriteRescueCopy), if any.
//
// What the handlers write to give the terminal back is registered with ArmTerminalRescue.
#pragma once

#include <termios.h>

#include <memory>
#include <string_view>
#include <vector>

namespace sw7240 {

// Installs the handlers; the previous ones come back when it goes away. One at a time.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable while signals are waiting to be taken.
  int Descriptor() const;
  // The signals received since the last call, in order.
  std::vector<int> Take();

 private:
  struct Previous;
  std::unique_ptr<Previous> previous_;
  int pipeRead_ = -1;
};

// The termination signals above: the ones that end the program.
bool IsTermination(int signal);

// The terminal the handlers give back: they write `resetBytes` to `outputFd` and set the
// modes `original` on `modesFd`. Calling it again replaces what was registered (resetBytes
// beyond 511 bytes are cut).
void ArmTerminalRescue(int outputFd, int modesFd, const termios& original,
                       std::string_view resetBytes);
void DisarmTerminalRescue();
// Gives the registered terminal back, with async-signal-safe calls only.
void RescueTerminal();

}  // namespace sw7240
