// SPDX-License-Identifier: GPL-3.0-or-later
// The user's command interpreter, run interactively for File > Dos.
//
// The caller gives the terminal back before Run and takes it again afterwards; Run only
// starts the interpreter in a directory and waits until the user leaves it.
#pragma once

#include <memory>
#include <string>

namespace sw7240 {

class CommandShell {
 public:
  virtual ~CommandShell() = default;
  // Runs the interpreter in `directory` (a path of the operating system) and waits for it.
  // Its exit status does not matter; one that cannot be started returns at once.
  virtual void Run(const std::string& directory) = 0;
};

// Runs `program` (for example $SHELL, or /bin/sh when that is unset or empty) with no
// arguments. While it runs the program ignores the keyboard signals, which belong to the
// interpreter, and afterwards takes the terminal's foreground back.
std::unique_ptr<CommandShell> MakeCommandShell(std::string program);
// The interpreter that the environment names: $SHELL, else /bin/sh.
std::unique_ptr<CommandShell> MakeUserCommandShell(const char* shellSetting);

}  // namespace sw7240
