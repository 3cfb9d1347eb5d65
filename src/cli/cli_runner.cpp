// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_runner.h"

#include "base/cp437.h"
#include "base/text.h"
#include "cli/cli_card.h"
#include "cli/cli_clone.h"
#include "cli/cli_files.h"
#include "cli/cli_history.h"
#include "cli/cli_json.h"
#include "cli/options.h"
#include "platform/clock.h"
#include "platform/serial_diagnosis.h"
#include "sheets/csv_import.h"
#include "sheets/table_cells.h"
#include "sheets/table_workbook.h"
#include "sheets/workbook_reader.h"
#include "sheets/workbook_writer.h"
#include "tables/screen_def.h"

namespace sw7240 {

namespace {

// Zero means that --screen was left out: the parser refuses a name that gives code 0, so it cannot
// stand here for an unknown screen. The full list runs from kFirstTableCode to kLastTableCode,
// both included, and its order is the order of the output.
std::vector<int> ScreensOf(const CliOptions& options) {
  if (options.screenCode != 0) return {options.screenCode};
  std::vector<int> codes;
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) codes.push_back(code);
  return codes;
}

// files[0] exists because ParseCliOptions has compared the number of file arguments with the
// action's operands; the other handlers rely on the same check. The two forms load differently:
// text stops at a failed load, while JSON also describes a file that was read in part.
int Check(CliSession& session, const CliOptions& options) {
  const std::string& path = options.files[0];
  if (!options.json) {
    if (!LoadCloneData(session, path)) return 1;
    session.streams.out << ShownName(path) << ": complete, " << session.state.image.Blocks().size()
                        << " blocks\n";
    return 0;
  }
  size_t read = 0;
  const std::optional<CloneDataProblem> problem = ReadCloneData(session, path, &read);
  const std::vector<Block>& blocks = session.state.image.Blocks();
  // The report gets the blocks that were read: with 3 read out of 10 the copy holds the first 3.
  // std::min keeps the end iterator inside the vector should read exceed its size.
  const std::vector<Block> found(
      blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(std::min(read, blocks.size())));
  // The document is printed even when there is a problem, so standard output carries JSON either
  // way; the message goes out separately and the status is still 1.
  session.streams.out << JsonText(CheckJson(path, found, blocks.size(), problem));
  if (!problem) return 0;
  ReportProblem(session, path, *problem);
  return 1;
}

int Show(CliSession& session, const CliOptions& options) {
  if (!LoadCloneData(session, options.files[0])) return 1;
  // JSON must come out as one document, so the tables are gathered here and printed after the
  // loop; text goes out screen by screen.
  Json screens = Json::array();
  for (int code : ScreensOf(options)) {
    const TableModel table = BuildTableModel(session.state, session.state.image, code);
    if (options.json) {
      screens.push_back(TableJson(table));
      continue;
    }
    for (const std::string& line : table.lines) {
      session.streams.out << Utf8FromCp437(PlainLine(line)) << "\n";
    }
    session.streams.out << "\n";
  }
  if (options.json) {
    session.streams.out << JsonText({{"file", options.files[0]}, {"screens", std::move(screens)}});
  }
  return 0;
}

// The result to the file named by an option, replaced as a whole, or to standard output.
int WriteResult(CliSession& session, const std::string& path, const std::string& text) {
  if (path.empty()) {
    session.streams.out << text;
    return 0;
  }
  return WriteTextFile(session, path, text) ? 0 : 1;
}

int Export(CliSession& session, const CliOptions& options) {
  // Checked before anything is loaded or written, as writing over the source would destroy the
  // clone data. The parser refuses --csv together with --xlsx, so at most one of the two paths is
  // set.
  for (const std::string* output : {&options.csvPath, &options.xlsxPath}) {
    if (!output->empty() && RefuseSameFile(session, options.files[0], *output)) return 1;
  }
  if (!LoadCloneData(session, options.files[0])) return 1;
  // A workbook is written when a path was given and has no route to standard output, whereas CSV
  // without a path is printed by WriteResult.
  if (!options.xlsxPath.empty()) {
    std::string bytes;
    std::string error;
    if (!WriteWorkbook(TablesAsWorkbook(session.state, ScreensOf(options)), bytes, error)) {
      ReportError(session, ShownName(options.xlsxPath) + ": " + error);
      return 1;
    }
    return WriteTextFile(session, options.xlsxPath, bytes) ? 0 : 1;
  }
  return WriteResult(session, options.csvPath,
                     ExportCsv(session.state, ScreensOf(options), options.separator));
}

int Card(CliSession& session, const CliOptions& options) {
  const std::string& path = options.files[0];
  if (!options.htmlPath.empty() && RefuseSameFile(session, path, options.htmlPath)) return 1;
  if (!LoadCloneData(session, path)) return 1;
  // A platform without a clock gives the card the time 0 instead of ending the command.
  const int64_t made =
      session.platform.clock != nullptr ? session.platform.clock->UnixSeconds() : 0;
  // The file by its name alone: a long folder must not push the card onto a second page.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  // For a path without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
  // is the name; in "radios/A.QLX" the slash is at 6 and the name starts at 7.
  return WriteResult(session, options.htmlPath,
                     ChannelCardHtml(session.state, ShownName(name), made));
}

// The order matters: the input is read and recognised before the clone data is loaded, errors
// return before the save, and an import that changed nothing does not save. The target is thus
// written in one place, after the whole input has passed.
int Import(CliSession& session, const CliOptions& options) {
  const std::string& path = options.files[0];
  if (RefuseSameFile(session, path, options.intoPath)) return 1;
  std::string bytes;
  if (!ReadTextFile(session, path, bytes)) return 1;
  // The content decides, not the name: a workbook saved under a .csv name is a workbook.
  const FileKind kind = RecognizeFile(bytes);
  if (kind == FileKind::kOle) {
    ReportError(session, ShownName(path) +
                             ": an old Excel workbook (.xls), not CSV or .xlsx; save it as "
                             "\"Excel 2007-365 (.xlsx)\" or as CSV");
    return 1;
  }
  if (kind == FileKind::kOleEncrypted) {
    ReportError(session, ShownName(path) +
                             ": a workbook saved with a password (encrypted); save it again "
                             "without a password");
    return 1;
  }
  if (!LoadCloneData(session, options.intoPath)) return 1;
  const ImportResult result = kind == FileKind::kZip
                                  ? ImportWorkbook(session.state, ReadWorkbook(bytes))
                                  : ImportCsv(session.state, bytes);
  if (!result.errors.empty()) {
    // The messages can quote text from the input file, so control characters are escaped before
    // they reach the error stream.
    for (const std::string& error : result.errors) {
      session.streams.err << "sw7240: " << ShownName(path) << ": " << ControlsEscaped(error)
                          << "\n";
    }
    session.streams.err << "sw7240: " << ShownName(options.intoPath) << " is unchanged\n";
    return 1;
  }
  if (result.changedCells == 0) {
    session.streams.out << ShownName(options.intoPath)
                        << ": no cell changed; the file is left as it was\n";
    return 0;
  }
  if (!SaveCloneData(session, options.intoPath)) return 1;
  session.streams.out << ShownName(options.intoPath) << ": " << result.changedCells
                      << (result.changedCells == 1 ? " cell" : " cells") << " changed\n";
  return 0;
}

// Status 1 means that the images differ, so a file that cannot be loaded gives 2 here, unlike in
// the other handlers.
int Diff(CliSession& session, const CliOptions& options) {
  if (!LoadCloneData(session, options.files[0])) return 2;
  // A copy is needed: the second load fills the same session.state.image and would replace the
  // first one.
  const MemoryImage a = session.state.image;
  if (!LoadCloneData(session, options.files[1])) return 2;
  const MemoryImage b = session.state.image;
  if (options.json) {
    const ImageDifferences differences = CompareImages(session.state, a, b);
    session.streams.out << JsonText(DiffJson(options.files[0], options.files[1], differences));
    return differences.Empty() ? 0 : 1;
  }
  const std::vector<std::string> lines = DiffImages(session.state, a, b);
  for (const std::string& line : lines) session.streams.out << line << "\n";
  return lines.empty() ? 0 : 1;
}

}  // namespace

int RunCliOptions(const std::vector<std::string>& words, const Platform& platform,
                  CliStreams& streams) {
  const CliParse parse = ParseCliOptions(words);
  if (!parse.usageError.empty()) {
    streams.err << "sw7240: " << ControlsEscaped(parse.usageError) << "\n"
                << UsageText(parse.hasAction ? std::optional(parse.options.action) : std::nullopt)
                << "Try 'sw7240 --help' for more information.\n";
    return 2;
  }
  const CliOptions& options = parse.options;
  // Help, version, history and ports are answered before a session is made, as they take no clone
  // data file from the command line.
  if (options.action == CliAction::kHelp) {
    streams.out << HelpText();
    return 0;
  }
  if (options.action == CliAction::kVersion) {
    streams.out << "sw7240 " << SW7240_VERSION << "\n";
    return 0;
  }
  if (options.action == CliAction::kHistory) return ListHistory(platform, streams, options.json);
  if (options.action == CliAction::kPorts) {
    const PortsReport report = DiagnoseSerialPorts(RealSerialSurroundings());
    streams.out << (options.json ? JsonText(PortsJson(report)) : report.text);
    return report.anyUsable ? 0 : 1;
  }
  CliSession session(platform, streams);
  switch (options.action) {
    case CliAction::kCheck:
      return Check(session, options);
    case CliAction::kShow:
      return Show(session, options);
    case CliAction::kExport:
      return Export(session, options);
    case CliAction::kImport:
      return Import(session, options);
    case CliAction::kDiff:
      return Diff(session, options);
    case CliAction::kCard:
      return Card(session, options);
    case CliAction::kCloneIn:
    case CliAction::kCloneOut:
      return RunCloneOption(session, options);
    // The actions without a case have returned above, so this catches one that is added later
    // without a case of its own.
    default:
      return 2;
  }
}

}  // namespace sw7240
