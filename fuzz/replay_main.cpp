// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target over files and directories given on the command line, so the kept
// corpus and every crash found replay as ordinary tests without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int failures = 0;
  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path root(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(root, ec)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
        if (!entry.is_regular_file() || entry.path().filename() == ".gitkeep") continue;
        failures += RunFile(entry.path());
        ++inputs;
      }
    } else if (std::filesystem::exists(root, ec)) {
      failures += RunFile(root);
      ++inputs;
    }
  }
  // An empty input is always worth a run too.
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("%d inputs replayed, %d failed\n", inputs, failures);
  return failures == 0 ? 0 : 1;
}
