// SPDX-License-Identifier: GPL-3.0-or-later
// Load and Save of a clone data file through the DOS file layer, each timed side by side
// with the plain system calls that move the same bytes as safely (Save: a new file, write,
// fsync, rename, fsync of the folder; Load: open and read), so the ratio says what the
// format and the file layer add, whatever the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/definition_data.h"
#include "files/clone_file.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void PlainSave(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string temporary = dir + "/." + name + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      fsync(fd) != 0 || close(fd) != 0 ||
      rename(temporary.c_str(), (dir + "/" + name).c_str()) != 0) {
    std::abort();
  }
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fsync(dirFd);
  close(dirFd);
}

std::string PlainLoad(const std::string& path) {
  std::string text(4096, '\0');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t n = fd < 0 ? -1 : read(fd, text.data(), text.size());
  if (n < 0) std::abort();
  close(fd);
  text.resize(static_cast<size_t>(n));
  return text;
}

struct FileBench {
  FileBench() {
    h.UseFiles("A=" + tmp.path(), tmp.path());
    DefinitionReader map(DefinitionTableText("memory_map"));
    ReadMemoryMap(map, h.state.image);
    for (int a = 0; a < h.state.image.Size(); ++a) h.state.image.WriteByte(a, (a * 7 + 3) & 0xFF);
    text = CloneFileText(h.state.image, "14280001");
  }
  test::TempDir tmp;
  test::Harness h;
  std::string text;
};

void BM_SaveCloneFile(benchmark::State& s) {
  FileBench b;
  double program = 0;
  double plain = 0;
  for (auto _ : s) {
    auto start = Clock::now();
    if (WriteCloneFile(b.h.state.files(), nullptr, "BOAT.QLX", "14280001", b.h.state.image).error !=
        0) {
      s.SkipWithError("the save failed");
      return;
    }
    program += Since(start);
    start = Clock::now();
    PlainSave(b.tmp.path(), "PLAIN.QLX", b.text);
    plain += Since(start);
  }
  const double n = static_cast<double>(s.iterations());
  s.counters["save_ms"] = 1000 * program / n;
  s.counters["plain_ms"] = 1000 * plain / n;
  s.counters["over_plain"] = program / plain;
}
BENCHMARK(BM_SaveCloneFile)->Unit(benchmark::kMillisecond);

void BM_LoadCloneFile(benchmark::State& s) {
  FileBench b;
  b.tmp.Write("BOAT.QLX", b.text);
  double program = 0;
  double plain = 0;
  for (auto _ : s) {
    auto start = Clock::now();
    if (ReadCloneFile(b.h.state.files(), "BOAT.QLX", "14280001", b.h.state.image).error != 0) {
      s.SkipWithError("the load failed");
      return;
    }
    program += Since(start);
    start = Clock::now();
    benchmark::DoNotOptimize(PlainLoad(b.tmp / "BOAT.QLX"));
    plain += Since(start);
  }
  const double n = static_cast<double>(s.iterations());
  s.counters["load_us"] = 1e6 * program / n;
  s.counters["plain_us"] = 1e6 * plain / n;
  s.counters["over_plain"] = program / plain;
}
BENCHMARK(BM_LoadCloneFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sw7240
