// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/state_folder.h"

namespace sw7240 {

namespace {

// Every signal whose default ends the process ends it through the program's own end, so that
// work not saved is kept: the requests to end, and limits reached (CPU time, file size).
constexpr int kTerminations[] = {SIGTERM, SIGHUP,  SIGINT, SIGXCPU,   SIGXFSZ, SIGUSR1,
                                 SIGUSR2, SIGALRM, SIGPWR, SIGVTALRM, SIGPROF, SIGSTKFLT};
// What the key wait hears of: the terminations, a resize and a continue.
constexpr auto kNotified = [] {
  std::array<int, std::size(kTerminations) + 2> notified{};
  std::copy(std::begin(kTerminations), std::end(kTerminations), notified.begin());
  notified[std::size(kTerminations)] = SIGWINCH;
  notified[std::size(kTerminations) + 1] = SIGCONT;
  return notified;
}();
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGSYS, SIGTRAP};

// The state the handlers reach. A signal handler can see nothing else of the program, so
// this one object lives outside the program state; only this file touches it.
struct HandlerState {
  volatile sig_atomic_t watching = 0;
  // Once set it stays 1 for the life of the SignalWatch; only the constructor clears it.
  volatile sig_atomic_t terminationPending = 0;
  int pipeWrite = -1;
  volatile sig_atomic_t rescueArmed = 0;
  int rescueFd = -1;
  int rescueModesFd = -1;
  termios rescueModes{};
  char rescueBytes[512] = {};
  size_t rescueLength = 0;
};
HandlerState handlerState;

void SetHandler(int signal, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, previous);
}

void OnNotified(int signal) {
  const int savedErrno = errno;
  if (IsTermination(signal)) {
    if (handlerState.terminationPending) {
      // The program did not get round to the first one: end now, keeping what was not saved.
      RescueTerminal();
      WriteRescueCopy();
      SetHandler(signal, SIG_DFL, 0, nullptr);
      raise(signal);  // delivered as soon as this handler returns
    }
    handlerState.terminationPending = 1;
  }
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe makes this write fail at once instead of blocking the handler, and the byte is
  // dropped.
  if (handlerState.pipeWrite >= 0) (void)!write(handlerState.pipeWrite, &byte, 1);
  errno = savedErrno;
}

void OnStop(int) {
  const int savedErrno = errno;
  RescueTerminal();
  SetHandler(SIGTSTP, SIG_DFL, 0, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t previous;
  // SIGTSTP is blocked while its own handler runs, so without this the raise below would stay
  // pending and the process would not stop here.
  sigprocmask(SIG_UNBLOCK, &stop, &previous);
  raise(SIGTSTP);  // stops here, unless the process group is orphaned
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  SetHandler(SIGTSTP, OnStop, SA_RESTART, nullptr);
  // Running again, whether or not it stopped: the terminal has to be taken back.
  const unsigned char byte = SIGCONT;
  if (handlerState.pipeWrite >= 0) (void)!write(handlerState.pipeWrite, &byte, 1);
  errno = savedErrno;
}

void OnCrash(int signal) {
  RescueTerminal();
  WriteRescueCopy();
  raise(signal);  // the handler was reset on entry: the default action follows
}

}  // namespace

bool IsTermination(int signal) {
  return std::find(std::begin(kTerminations), std::end(kTerminations), signal) !=
         std::end(kTerminations);
}

struct SignalWatch::Previous {
  struct sigaction notified[std::size(kNotified)];
  struct sigaction crashes[std::size(kCrashes)];
  struct sigaction stop;
};

SignalWatch::SignalWatch() : previous_(std::make_unique<Previous>()) {
  if (handlerState.watching) throw std::logic_error("signals are already watched");
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  pipeRead_ = fds[0];
  handlerState.pipeWrite = fds[1];
  handlerState.terminationPending = 0;
  handlerState.watching = 1;
  for (size_t i = 0; i < std::size(kNotified); ++i) {
    SetHandler(kNotified[i], OnNotified, SA_RESTART, &previous_->notified[i]);
  }
  for (size_t i = 0; i < std::size(kCrashes); ++i) {
    // SA_RESETHAND brings back the default action on entry and SA_NODEFER leaves the signal
    // unblocked, so the raise in OnCrash ends the process at once.
    SetHandler(kCrashes[i], OnCrash, SA_RESETHAND | SA_NODEFER, &previous_->crashes[i]);
  }
  SetHandler(SIGTSTP, OnStop, SA_RESTART, &previous_->stop);
}

SignalWatch::~SignalWatch() {
  // Handlers are put back before the pipe is closed, otherwise a late signal could write into a
  // closed or reused descriptor.
  sigaction(SIGTSTP, &previous_->stop, nullptr);
  for (size_t i = 0; i < std::size(kCrashes); ++i)
    sigaction(kCrashes[i], &previous_->crashes[i], nullptr);
  for (size_t i = 0; i < std::size(kNotified); ++i) {
    sigaction(kNotified[i], &previous_->notified[i], nullptr);
  }
  const int pipeWrite = handlerState.pipeWrite;
  handlerState.pipeWrite = -1;
  handlerState.watching = 0;
  close(pipeWrite);
  close(pipeRead_);
}

int SignalWatch::Descriptor() const { return pipeRead_; }

// Reads in blocks of 64 until the empty pipe answers EAGAIN, so one call drains what is waiting
// and Descriptor stops being readable.
std::vector<int> SignalWatch::Take() {
  std::vector<int> signals;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t n = read(pipeRead_, bytes, sizeof bytes);
    if (n > 0) {
      signals.insert(signals.end(), bytes, bytes + n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return signals;
}

void ArmTerminalRescue(int outputFd, int modesFd, const termios& original,
                       std::string_view resetBytes) {
  // Disarmed while the fields change, so a signal landing halfway finds nothing to do rather than
  // new bytes with an old length.
  handlerState.rescueArmed = 0;
  handlerState.rescueFd = outputFd;
  handlerState.rescueModesFd = modesFd;
  handlerState.rescueModes = original;
  handlerState.rescueLength = std::min(resetBytes.size(), sizeof handlerState.rescueBytes - 1);
  std::memcpy(handlerState.rescueBytes, resetBytes.data(), handlerState.rescueLength);
  handlerState.rescueArmed = 1;
}

void DisarmTerminalRescue() { handlerState.rescueArmed = 0; }

void RescueTerminal() {
  if (!handlerState.rescueArmed) return;
  const int savedErrno = errno;
  size_t done = 0;
  // Short or interrupted writes resume at `done`, for at most 8 tries; the modes are restored
  // afterwards even if some bytes never got out.
  for (int tries = 0; done < handlerState.rescueLength && tries < 8; ++tries) {
    const ssize_t n = write(handlerState.rescueFd, handlerState.rescueBytes + done,
                            handlerState.rescueLength - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      break;
  }
  tcsetattr(handlerState.rescueModesFd, TCSANOW, &handlerState.rescueModes);
  errno = savedErrno;
}

}  // namespace sw7240
