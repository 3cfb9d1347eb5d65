// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a clone run: one record per radio, written by --report as CSV, or as JSON
// when the file's name ends in .json.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_files.h"
#include "cli/options.h"
#include "radio/memory_image.h"

namespace sw7240 {

// What became of one radio: its line of the report.
struct RadioRecord {
  std::string device;
  std::string direction;  // "clone-in" or "clone-out"
  std::string result;     // "read", "written", "not written", "failed", "stopped"
  std::string dscId;      // ten digits or OFF; empty when not known
  std::string atisId;
  int64_t startSeconds = 0;  // Unix time
  int64_t endSeconds = 0;
  std::string verify;  // "verified", "differs", "failed", "stopped"; empty when not asked
  std::string file;
  std::string backup;   // the copy of the memory read before the Clone Out
  std::string message;  // why it failed
};

// The radio's DSC ID and ATIS ID as the record shows them: ten digits or OFF.
void TakeIdentities(RadioRecord& record, const MemoryImage& image);

// The CSV text of the report: a heading and one row per record.
std::string ReportText(const std::vector<RadioRecord>& records);

// A report that could never be written, or that would replace the input, is told before
// any radio is touched.
bool ReportCanBeWritten(CliSession& session, const CliOptions& options);

// Writes the report when --report asked for one, as JSON for a name ending in .json (any
// case), else as CSV; true when none was asked or it was written.
bool WriteReport(CliSession& session, const CliOptions& options,
                 const std::vector<RadioRecord>& records);

}  // namespace sw7240
