// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up without its calibration: every step from clearing the screen to the first table,
// on a virtual terminal and a clock that races, so that the calibration costs a few readings.
#include <benchmark/benchmark.h>

#include "app/startup.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

void BM_StartUpWithoutCalibration(benchmark::State& s) {
  for (auto _ : s) {
    test::Harness h;
    h.clock = test::FakeClock(1000.25, 0.6);
    StartUp(h.state, "");
    benchmark::DoNotOptimize(h.state.screen.Version());
  }
}
BENCHMARK(BM_StartUpWithoutCalibration)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sw7240
