// SPDX-License-Identifier: GPL-3.0-or-later
// --history: the recovery copies and the radio history in the state folder, newest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "platform/state_folder.h"

namespace sw7240 {

// "2024-05-01 16:30:05": a time in the local time zone, as the history and reports show it.
std::string LocalTimeText(int64_t unixSeconds);

// One line per copy under a line of headings: the local time, the kind, the port or file,
// the DSC ID and the copy's file, in columns as wide as their longest entry.
std::string HistoryTable(const std::vector<KeptCopy>& copies);

// 0, or 1 when there is no state folder or it cannot be read (the reason on err). With json,
// one document (HistoryJson) instead of the table, also when there is nothing to list.
int ListHistory(const Platform& platform, CliStreams& streams, bool json = false);

}  // namespace sw7240
