// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a directory for the file dialog: the folder of 10,000 files a user may point it at.
#include <benchmark/benchmark.h>

#include "files/dos_services.h"
#include "files/file_dialog.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

void BM_ReadDirectoryListing(benchmark::State& s) {
  test::TempDir tmp;
  for (int i = 0; i < s.range(0); ++i) tmp.Write("d/radio" + std::to_string(i) + ".qlx", "");
  test::Harness h;
  h.UseFiles("A=" + (tmp / "d"), tmp / "d");
  BuildDriveTable(h.state);
  std::vector<DirectoryEntry> entries;
  for (auto _ : s) {
    ReadDirectoryListing(h.state, entries, "*.QLX");
    benchmark::DoNotOptimize(entries.data());
  }
  s.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_ReadDirectoryListing)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sw7240
