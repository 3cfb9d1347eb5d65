// sw7240: wires the real platform to the program.
#include <cstdio>

int main() {
  std::fputs("sw7240: the terminal view is not built yet\n", stderr);
  return 2;
}
