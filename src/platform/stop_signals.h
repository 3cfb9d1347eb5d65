// SPDX-License-Identifier: GPL-3.0-or-later
// The user's request to stop a command-line run: Ctrl+C, SIGTERM and SIGHUP arrive on a
// descriptor instead of ending the process, so a transfer can stop cleanly and give the
// port back.
#pragma once

#include <signal.h>

namespace sw7240 {

class StopSignals {
 public:
  virtual ~StopSignals() = default;
  // Readable once a stop was asked for; made on first use. -1 when there is none.
  virtual int Descriptor() = 0;
  // Takes everything waiting on the descriptor without waiting; true when anything was (a
  // second Ctrl+C left there would wake every wait of a transfer).
  virtual bool Take();
};

// The real signals through a signalfd. Made before any transfer thread starts, which then
// inherits the blocked signals; the signal mask comes back when it goes.
class SignalfdStopSignals final : public StopSignals {
 public:
  SignalfdStopSignals() = default;
  ~SignalfdStopSignals() override;
  SignalfdStopSignals(const SignalfdStopSignals&) = delete;
  SignalfdStopSignals& operator=(const SignalfdStopSignals&) = delete;
  int Descriptor() override;

 private:
  int fd_ = -1;
  sigset_t previous_{};
};

}  // namespace sw7240
