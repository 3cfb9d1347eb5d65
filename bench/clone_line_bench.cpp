// SPDX-License-Identifier: GPL-3.0-or-later
// Clone In and Clone Out through the real serial layer against the radio simulator at
// 4800 baud. Reports each transfer's wall time as a ratio to the line time of the bytes
// that crossed (10 bits a byte) and the transfer's processor time as a share of its wall
// time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/definition_data.h"
#include "comm/clone_transfer.h"
#include "comm/simulator_process.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/terminal.h"

namespace sw7240 {
namespace {

class QuietTerminal final : public Terminal {
 public:
  void Present(const VirtualScreen&) override {}
  std::optional<std::string> ReadKey(int) override { return std::nullopt; }
  bool SupportsColor() const override { return true; }
};

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string SimulatorPath() {
  // build-dir/bench/sw7240_bench beside build-dir/radio_sim
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "radio_sim")
      .string();
}

void CloneOverLine(benchmark::State& bench, int mode) {
  test::SimulatorProcess sim(SimulatorPath(), {});
  if (sim.device().empty()) {
    bench.SkipWithError("radio_sim did not start");
    return;
  }
  QuietTerminal terminal;
  SystemClock clock;
  const std::string device = sim.device();
  TermiosSerialPorts ports([device](const char*) -> const char* { return device.c_str(); });
  ProgramState state(Platform{});
  state.platform.terminal = &terminal;
  state.platform.clock = &clock;
  state.platform.serial = &ports;
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, state.image);

  // Bytes on the line: the request and its echo-free answer for Clone In (the request's
  // echo shares the line time of the request), every frame once for Clone Out.
  size_t frameBytes = 10 + 6;
  for (const Block& b : state.image.Blocks())
    frameBytes += 6 + 2 * (static_cast<size_t>(b.length) + 4);
  const double lineSeconds = static_cast<double>(frameBytes) * 10.0 / 4800.0;

  double wall = 0;
  double cpu = 0;
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const int result = CloneTransfer(state, mode, "1428", "0001", 1, 4800);
    const double cpuUsed = ThreadCpuSeconds() - cpuStart;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0) {
      bench.SkipWithError("the transfer failed");
      return;
    }
    bench.SetIterationTime(seconds);
    wall += seconds;
    cpu += cpuUsed;
  }
  const double n = static_cast<double>(bench.iterations());
  bench.counters["line_s"] = lineSeconds;
  bench.counters["over_line_time"] = wall / n / lineSeconds;
  bench.counters["cpu_share_%"] = 100.0 * cpu / wall;
}

void BM_CloneIn(benchmark::State& bench) { CloneOverLine(bench, kCloneIn); }
void BM_CloneOut(benchmark::State& bench) { CloneOverLine(bench, kCloneOut); }
BENCHMARK(BM_CloneIn)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_CloneOut)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace sw7240
