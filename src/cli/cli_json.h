// SPDX-License-Identifier: GPL-3.0-or-later
// The --json documents: what --check, --show, --diff, --history and --ports print as text, and the
// report of a clone run, as data that a script reads without scraping the text. The manual page
// documents each shape; they stay as they are (a new member may be added, none renamed or removed).
//
// Texts of the tables are code page 437 and become UTF-8; names of files and devices are
// taken as they are, with any byte that is not UTF-8 replaced by U+FFFD. Control
// characters, quotes and backslashes are escaped by the JSON writer, so every document is
// valid JSON whatever a file or a cell holds.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_clone_report.h"
#include "cli/cli_files.h"
#include "platform/serial_diagnosis.h"
#include "platform/state_folder.h"
#include "sheets/table_cells.h"
#include "tables/table_model.h"

namespace sw7240 {

using Json = nlohmann::ordered_json;

// The document as written: on one line (jq shows it indented), ending with a line end.
std::string JsonText(const Json& document);

// One table: its --screen name, title, columns and rows of cells.
Json TableJson(const TableModel& table);

// --check: the blocks found, in file order, and the problem that stopped the reading.
Json CheckJson(const std::string& path, const std::vector<Block>& blocksFound,
               size_t blocksExpected, const std::optional<CloneDataProblem>& problem);

// --diff: the two files, whether they are equal, the cells and the bytes that differ.
Json DiffJson(const std::string& pathA, const std::string& pathB,
              const ImageDifferences& differences);

// --report FILE.json: one object per radio, with the members of the CSV's columns.
Json ReportJson(const std::vector<RadioRecord>& records);

// --ports: COM1-COM3 (the setting, why, and the device or network server it names) and the
// other serial devices, with the setting that would use each.
Json PortsJson(const PortsReport& report);

// "2024-05-01T16:30:05+02:00": a time in the local time zone with its offset (RFC 3339).
std::string LocalIsoTime(int64_t unixSeconds);

// --history: the state folder and its copies, newest first.
Json HistoryJson(const std::string& folder, const std::vector<KeptCopy>& copies);

}  // namespace sw7240
