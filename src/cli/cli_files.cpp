#include "cli/cli_files.h"

#include "app/startup.h"
#include "core/status.h"
#include "files/clone_file.h"
#include "platform/dos_files.h"

namespace sw7240 {

namespace {

constexpr size_t kLargestTextFile = 16 << 20;

}  // namespace

CliSession::CliSession(const Platform& p, CliStreams& s) : platform(p), streams(s), state(p) {
  // The definitions as start-up reads them; the tables keep their box-drawing frames.
  CreateMemoryImage(state);
  state.colorDisplay = true;
  ReadDefinitions(state);
}

void ReportError(CliSession& session, const std::string& message) {
  session.streams.err << "sw7240: " << message << "\n";
}

std::string ErrorMessage(const CliSession& session, int number) {
  const std::string& text = ErrorText(session.state, number);
  return text.empty() ? "error " + std::to_string(number) : text;
}

bool LoadCloneData(CliSession& session, const std::string& path) {
  ProgramState& state = session.state;
  CloneFileReport report;
  const int result =
      ReadCloneFileReporting(state, path, state.modelCode, state.modelVersion, report);
  state.lastError = 0;
  if (result != 0) {
    const std::string where =
        report.faultLine > 0 ? "line " + std::to_string(report.faultLine) + ": " : "";
    ReportError(session, path + ": " + where + ErrorMessage(session, result));
    return false;
  }
  const size_t blocks = state.image.Blocks().size();
  if (report.blocksRead == 0) {
    ReportError(session, path + ": the file holds none of the " + std::to_string(blocks) +
                             " blocks of a clone data file");
    return false;
  }
  if (report.blocksRead < blocks) {
    ReportError(session, path + ": line " + std::to_string(report.blocksRead + 2) +
                             ": the file ends after " + std::to_string(report.blocksRead) +
                             " of its " + std::to_string(blocks) + " blocks");
    return false;
  }
  return true;
}

bool SaveCloneData(CliSession& session, const std::string& path) {
  ProgramState& state = session.state;
  const int result = WriteCloneFile(state, path, state.modelCode, state.modelVersion);
  state.lastError = 0;
  for (const std::string& notice : state.notices) ReportError(session, notice);
  state.notices.clear();
  if (result != 0) ReportError(session, path + ": " + ErrorMessage(session, result));
  return result == 0;
}

bool ReadTextFile(CliSession& session, const std::string& path, std::string& text) {
  const int result = session.platform.files->ReadWholeFile(path, text, kLargestTextFile);
  if (result != 0) {
    ReportError(session, path + ": " + ErrorMessage(session, result));
    return false;
  }
  if (text.size() > kLargestTextFile) {
    ReportError(session, path + ": larger than any CSV or workbook of the tables");
    return false;
  }
  return true;
}

bool WriteTextFile(CliSession& session, const std::string& path, const std::string& text) {
  const int result = session.platform.files->ReplaceFile(path, text);
  if (result != 0) ReportError(session, path + ": " + ErrorMessage(session, result));
  return result == 0;
}

}  // namespace sw7240
