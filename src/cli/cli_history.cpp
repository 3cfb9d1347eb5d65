// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_history.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "base/text.h"
#include "cli/cli_json.h"

namespace sw7240 {

// Lists the copies kept in the state folder, as a table or as one JSON document. ListHistory first
// settles whether there is a folder to read, then hands its list to HistoryTable or HistoryJson;
// data goes to standard output, remarks and errors to standard error. LocalTimeText supplies the
// time column and gives "?" for a time that cannot be converted.
std::string LocalTimeText(int64_t unixSeconds) {
  const time_t when = static_cast<time_t>(unixSeconds);
  std::tm local{};
  char text[32] = "?";
  if (localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

std::string HistoryTable(const std::vector<KeptCopy>& copies) {
  using Row = std::array<std::string, 5>;
  // The headings are an ordinary first row, so they count towards the widths too. Texts are
  // escaped before measuring, so the widths fit what is printed.
  std::vector<Row> rows = {{"TIME", "KIND", "PORT/FILE", "DSC ID", "COPY"}};
  for (const KeptCopy& copy : copies) {
    // Names in the folder are anyone's: none reaches the terminal raw.
    rows.push_back({LocalTimeText(copy.unixSeconds), ControlsEscaped(copy.kind),
                    ControlsEscaped(copy.source), ControlsEscaped(copy.dscId),
                    ShownName(copy.path)});
  }
  std::array<size_t, 5> widths{};
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string text;
  for (const Row& row : rows) {
    for (size_t i = 0; i + 1 < row.size(); ++i) {
      // Pads to the column width plus two: "TIME" above a 19-character time gets 19 - 4 + 2 = 17
      // spaces. The last column is left out, so no line ends in padding.
      text += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
    }
    text += row.back() + "\n";
  }
  return text;
}

int ListHistory(const Platform& platform, CliStreams& streams, bool json) {
  StateFolder* folder = platform.stateFolder;
  // History switched off is a choice, not a failure: the result is 0, and with json an empty
  // document still goes out. The missing folder below gives 1 and no document.
  if (folder == nullptr || !folder->Enabled()) {
    streams.err << "sw7240: SW7240_STATE is empty: no recovery copies or history are kept\n";
    if (json) streams.out << JsonText(HistoryJson("", {}));
    return 0;
  }
  if (folder->Path().empty()) {
    streams.err
        << "sw7240: there is no state folder: HOME is not set (SW7240_STATE can name one)\n";
    return 1;
  }
  std::string problem;
  const std::vector<KeptCopy> copies = folder->List(&problem);
  // A problem discards the whole list, so a partial history is not shown as if it were complete.
  if (!problem.empty()) {
    streams.err << "sw7240: " << problem << "\n";
    return 1;
  }
  if (json) {
    streams.out << JsonText(HistoryJson(folder->Path(), copies));
  } else if (copies.empty()) {
    streams.err << "sw7240: no recovery copies or history in " << ShownName(folder->Path()) << "\n";
  } else {
    streams.out << HistoryTable(copies);
  }
  return 0;
}

}  // namespace sw7240
