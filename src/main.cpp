// sw7240: wires the real platform to the program.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli/options.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (sw7240::IsOptionCommandLine(words)) return sw7240::RunCliOptionsOnRealPlatform(words);
  std::fputs("sw7240: the terminal view is not built yet\n", stderr);
  return 2;
}
