// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as an imported CSV: the reader and the import through the field codec must neither
// crash nor loop, what the reader takes must read back the same once written, and an import
// that passes must leave an image whose export imports again without a change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "core/state.h"
#include "sheets/csv.h"
#include "sheets/csv_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const sw7240::CsvText parsed = sw7240::ParseCsv(text);
  std::string written;
  for (const sw7240::CsvRow& row : parsed.rows) written += sw7240::CsvRecord(row.fields);
  const sw7240::CsvText again = sw7240::ParseCsv(written);
  if (again.errorLine != 0 || again.rows.size() != parsed.rows.size()) std::abort();
  for (size_t i = 0; i < parsed.rows.size(); ++i) {
    if (again.rows[i].fields != parsed.rows[i].fields) std::abort();
  }

  sw7240::ProgramState state{sw7240::Platform{}};
  sw7240::CreateMemoryImage(state);
  sw7240::ReadDefinitions(state);
  const sw7240::ImportResult result = sw7240::ImportCsv(state, text);
  if (result.errors.empty()) {
    const std::string exported = sw7240::ExportCsv(state, {61, 62, 63, 64, 65, 66, 67, 68, 69});
    const sw7240::ImportResult back = sw7240::ImportCsv(state, exported);
    if (!back.errors.empty() || back.changedCells != 0) std::abort();
  }
  return 0;
}
