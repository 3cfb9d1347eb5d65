// SPDX-License-Identifier: GPL-3.0-or-later
// sw7240: wires the real platform to the program.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cli/cli_runner.h"
#include "cli/options.h"
#include "platform/real_platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (sw7240::IsOptionCommandLine(words)) return sw7240::RunCliOptionsOnRealPlatform(words);
  if (!sw7240::StandardStreamsAreTerminal(stderr)) return 2;
  std::string farewell;  // said once the terminal is given back
  int status = 1;
  try {
    sw7240::RealPlatform real;  // gives the terminal back when it goes, however we leave
    sw7240::ProgramState state(real.Interfaces());
    status = sw7240::RunProgram(state, sw7240::DosCommandLine(words), farewell);
  } catch (const sw7240::TerminalUnusable& e) {
    farewell += std::string("sw7240: ") + e.what() + "\n";
    status = 2;
  } catch (const std::exception& e) {
    farewell += std::string("sw7240: ") + e.what() + "\n";
  } catch (...) {
    farewell += "sw7240: internal error\n";
  }
  std::fputs(farewell.c_str(), stderr);
  return status;
}
