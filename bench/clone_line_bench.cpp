// SPDX-License-Identifier: GPL-3.0-or-later
// Clone In and Clone Out through the real serial layer against the radio simulator at
// 4800 baud. Reports each transfer's wall time as a ratio to the line time of the bytes
// that crossed (10 bits a byte) and the transfer's processor time as a share of its wall
// time, and the wake-ups of the transferring thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/definition_data.h"
#include "comm/clone_engine.h"
#include "comm/simulator_process.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace sw7240 {
namespace {

struct ThreadUsage {
  double cpuSeconds = 0;
  long wakeUps = 0;  // voluntary context switches: each sleep that ended
};

ThreadUsage ThreadNow() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
          usage.ru_nvcsw};
}

std::string SimulatorPath() {
  // build-dir/bench/sw7240_bench beside build-dir/radio_sim
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "radio_sim")
      .string();
}

void CloneOverLine(benchmark::State& bench, CloneMode mode) {
  test::SimulatorProcess sim(SimulatorPath(), {});
  if (sim.device().empty()) {
    bench.SkipWithError("radio_sim did not start");
    return;
  }
  SystemClock clock;
  MemoryImage image;
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, image);

  // Bytes on the line: the request and its echo-free answer for Clone In (the request's
  // echo shares the line time of the request), every frame once for Clone Out.
  size_t frameBytes = 10 + 6;
  for (const Block& b : image.Blocks()) frameBytes += 6 + 2 * (static_cast<size_t>(b.length) + 4);
  const double lineSeconds = static_cast<double>(frameBytes) * 10.0 / 4800.0;

  double wall = 0;
  double cpu = 0;
  long wakeUps = 0;
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const ThreadUsage before = ThreadNow();
    LineOpen open = OpenSerialDevice(sim.device(), 4800);
    if (!open.line) {
      bench.SkipWithError(open.reason.c_str());
      return;
    }
    CloneJob job;
    job.mode = mode;
    CancelToken cancel;
    const CloneResult result = RunClone(job, *open.line, clock, image, cancel);
    open.line.reset();
    const ThreadUsage after = ThreadNow();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.outcome != CloneOutcome::kCompleted) {
      bench.SkipWithError(result.reason.c_str());
      return;
    }
    bench.SetIterationTime(seconds);
    wall += seconds;
    cpu += after.cpuSeconds - before.cpuSeconds;
    wakeUps += after.wakeUps - before.wakeUps;
  }
  const double n = static_cast<double>(bench.iterations());
  bench.counters["line_s"] = lineSeconds;
  bench.counters["over_line_time"] = wall / n / lineSeconds;
  bench.counters["cpu_share_%"] = 100.0 * cpu / wall;
  bench.counters["wake_ups"] = static_cast<double>(wakeUps) / n;
}

void BM_CloneIn(benchmark::State& bench) { CloneOverLine(bench, CloneMode::kIn); }
void BM_CloneOut(benchmark::State& bench) { CloneOverLine(bench, CloneMode::kOut); }
BENCHMARK(BM_CloneIn)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_CloneOut)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace sw7240
