// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal seen by the program: a view that mirrors the virtual screen, and a key source.
//
// Keys are DOS keys: one character, or the character 0 followed by the PC scan code for
// extended keys (Up "\0H", Down "\0P", ...). The real implementation decodes the escape
// sequences of the usual terminals; tests use a scripted fake.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/screen.h"

namespace sw7240 {

// Thrown to end the program at once (Quit, Ctrl+C, a closed terminal). Caught only by
// the program's entry point, which gives the terminal back and returns the status.
struct EndProgram {
  int status = 0;
};

// The terminal cannot be used (no terminal type, an unknown one, no cursor addressing): the
// program says what to set and ends with status 2, as for a wrong start.
struct TerminalUnusable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Sends what changed on the screen since the last call (cells, cursor).
  virtual void Present(const VirtualScreen& screen) = 0;
  // Waits up to timeoutMs (negative: for ever) for one key; nullopt when none came, or at once
  // when SupportsColor changed meanwhile (a late answer of the terminal). Sleeps in the
  // kernel while waiting. Throws EndProgram when the terminal is gone.
  virtual std::optional<std::string> ReadKey(int timeoutMs) = 0;
  // Every key that has arrived and not been read yet, for discarding keys typed ahead. What
  // the decoder still holds (a lone Esc, the rest of a sequence on its way) is waited for
  // until it is settled, so that nothing typed ahead comes out later. Keys that came in one
  // piece with the Esc just read (a multiplexer passes a held Esc on with the next key) were
  // typed after it, and stay.
  virtual std::vector<std::string> TakeTypedAhead() {
    std::vector<std::string> keys;
    while (std::optional<std::string> key = ReadKey(0)) keys.push_back(std::move(*key));
    return keys;
  }
  // At least 16 colours and a locale that shows the box-drawing characters, as far as known.
  virtual bool SupportsColor() const = 0;
  // Takes in what the terminal has answered so far, without waiting.
  virtual void TakeAnswers() {}
  // A descriptor that becomes readable when a key may be waiting, or -1.
  virtual int InputDescriptor() const { return -1; }
  // Gives the terminal back for a child program, and takes it again afterwards.
  virtual void Suspend() {}
  virtual void Resume() {}
  // Ctrl+Z: stops the program's job as the terminal would (its process group, SIGTSTP), the
  // terminal given back meanwhile; once continued the terminal is taken again and redrawn.
  virtual void StopJob() {}
};

}  // namespace sw7240
