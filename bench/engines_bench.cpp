// SPDX-License-Identifier: GPL-3.0-or-later
// Engines timed side by side in one run: ratios between these rows are what to quote.
#include <benchmark/benchmark.h>

#include "base/definition_data.h"
#include "core/status.h"
#include "radio/memory_image.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

void BM_ReadMemoryMap(benchmark::State& s) {
  for (auto _ : s) {
    DefinitionReader reader(DefinitionTableText("memory_map"));
    MemoryImage image;
    ReadMemoryMap(reader, image);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_ReadMemoryMap);

void BM_ShowStatus(benchmark::State& s) {
  test::Harness h;
  ReadErrorTexts(h.state);
  for (auto _ : s) {
    ShowStatus(h.state, "NONAME.QLX");
    benchmark::DoNotOptimize(h.state.screen.Version());
  }
}
BENCHMARK(BM_ShowStatus);

}  // namespace
}  // namespace sw7240
