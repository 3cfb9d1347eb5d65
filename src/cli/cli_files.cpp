// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_files.h"

#include <optional>

#include "app/startup.h"
#include "base/text.h"
#include "core/status.h"
#include "files/clone_file.h"
#include "platform/dos_files.h"
#include "platform/file_facts.h"
#include "platform/state_folder.h"

namespace sw7240 {

namespace {

// Carries the files of one command-line session: clone data goes into and out of the image in the
// session's state, text files into and out of strings. The constructor prepares that state first,
// because the readers fill its image and the error wording is looked up in it. When a file call
// fails, FileProblem picks the wording and ReportError writes it to standard error. ReadCloneData
// hands its problem back instead, and LoadCloneData reports it.
constexpr size_t kLargestTextFile = 16 << 20;

// What the path names on disk, following symbolic links; nullopt when nothing is there.
std::optional<FileFacts> FactsOf(const CliSession& session, const std::string& path) {
  ResolvedPath resolved;
  // No file layer, a path that does not resolve and a path that names nothing all give the same
  // nullopt. Callers cannot tell these apart, so FileProblem then falls back to the error number.
  if (session.platform.files == nullptr || session.platform.files->Resolve(path, resolved) != 0 ||
      !resolved.exists) {
    return std::nullopt;
  }
  return FileFactsOf(resolved.posix);
}

}  // namespace

// Platform and streams are kept as references, so both must outlive the session.
CliSession::CliSession(const Platform& p, CliStreams& s) : platform(p), streams(s), state(p) {
  // The definitions as start-up reads them; the tables keep their box-drawing frames.
  CreateMemoryImage(state);
  state.colorDisplay = true;
  ReadDefinitions(state);
}

void ReportError(CliSession& session, const std::string& message) {
  session.streams.err << "sw7240: " << ControlsEscaped(message) << "\n";
}

// A number without a text still gives something to print: 99 would become "error 99".
std::string ErrorMessage(const CliSession& session, int number) {
  const std::string& text = ErrorText(session.state, number);
  return text.empty() ? "error " + std::to_string(number) : text;
}

std::string FileProblem(const CliSession& session, const std::string& path, int error,
                        FileUse use) {
  // Taken before anything else clears it: what the failed call found (a folder that could not
  // be read, a symbolic link not followed) says more than its number.
  if (std::string detail = FailureDetail(); !detail.empty()) return detail;
  // These facts are gathered after the failure, so they describe the path as it is now, not as the
  // failed call met it.
  if (const std::optional<FileFacts> facts = FactsOf(session, path)) {
    if (facts->directory) return "is a directory";
    if (use == FileUse::kRead && !facts->regular) return "is not a regular file";
  }
  return ErrorMessage(session, error);
}

// True means refused, with the message already written: the caller must then not write the output.
bool RefuseSameFile(CliSession& session, const std::string& other, const std::string& output) {
  const std::optional<FileFacts> a = FactsOf(session, other);
  const std::optional<FileFacts> b = FactsOf(session, output);
  // An output that does not exist yet has nothing to lose, so it passes. So does one that is not a
  // regular file: the same terminal or /dev/null may serve as both input and output.
  if (!a || !b || !a->SameFileAs(*b) || !b->regular) {
    return false;
  }
  ReportError(session, ShownName(output) + ": is the same file as " + ShownName(other) +
                           "; nothing was written");
  return true;
}

// Nullopt is the success case. The file is read straight into state.image, so the image counts as
// loaded only when nullopt comes back.
std::optional<CloneDataProblem> ReadCloneData(CliSession& session, const std::string& path,
                                              size_t* blocksRead) {
  ProgramState& state = session.state;
  const CloneFileResult result = ReadCloneFile(*session.platform.files, path,
                                               state.modelCode + state.modelVersion, state.image);
  // Set before the checks below, so the caller has the count even when a problem is returned.
  if (blocksRead != nullptr) *blocksRead = result.blocksRead;
  if (result.error != 0) {
    // With a fault line the content is wrong and the error's text says how. Without one the file
    // itself could not be read, and FileProblem looks for the reason.
    if (result.faultLine > 0)
      return CloneDataProblem{result.faultLine, ErrorMessage(session, result.error)};
    return CloneDataProblem{0, FileProblem(session, path, result.error, FileUse::kRead)};
  }
  const size_t blocks = state.image.Blocks().size();
  if (result.blocksRead == 0) {
    return CloneDataProblem{
        0, "the file holds none of the " + std::to_string(blocks) + " blocks of a clone data file"};
  }
  if (result.blocksRead < blocks) {
    return CloneDataProblem{static_cast<int>(result.blocksRead) + 2,
                            "the file ends after " + std::to_string(result.blocksRead) +
                                " of its " + std::to_string(blocks) + " blocks"};
  }
  return std::nullopt;
}

void ReportProblem(CliSession& session, const std::string& path, const CloneDataProblem& problem) {
  const std::string where = problem.line > 0 ? "line " + std::to_string(problem.line) + ": " : "";
  ReportError(session, ShownName(path) + ": " + where + problem.message);
}

bool LoadCloneData(CliSession& session, const std::string& path) {
  const std::optional<CloneDataProblem> problem = ReadCloneData(session, path);
  if (problem) ReportProblem(session, path, *problem);
  return !problem;
}

bool SaveCloneData(CliSession& session, const std::string& path) {
  const ProgramState& state = session.state;
  const CloneFileResult result =
      WriteCloneFile(*session.platform.files, session.platform.stateFolder, path,
                     state.modelCode + state.modelVersion, state.image);
  // Notices are passed on whether or not the write succeeded; only result.error decides the return
  // value.
  if (!result.notice.empty()) ReportError(session, result.notice);
  for (const std::string& notice : session.platform.files->TakeNotices()) {
    ReportError(session, notice);
  }
  if (session.platform.stateFolder != nullptr) {
    for (const std::string& notice : session.platform.stateFolder->TakeNotices()) {
      ReportError(session, notice);
    }
  }
  if (result.error != 0) {
    ReportError(session,
                ShownName(path) + ": " + FileProblem(session, path, result.error, FileUse::kWrite));
  }
  return result.error == 0;
}

bool ReadTextFile(CliSession& session, const std::string& path, std::string& text) {
  const int result = session.platform.files->ReadWholeFile(path, text, kLargestTextFile);
  if (result != 0) {
    ReportError(session,
                ShownName(path) + ": " + FileProblem(session, path, result, FileUse::kRead));
    return false;
  }
  // The limit is 16 * 1,048,576 = 16,777,216 bytes: a text of exactly that size is taken, one byte
  // more is refused. The text may already be filled when this returns false, so callers must go by
  // the result.
  if (text.size() > kLargestTextFile) {
    ReportError(session, ShownName(path) + ": larger than any CSV or workbook of the tables");
    return false;
  }
  return true;
}

bool WriteTextFile(CliSession& session, const std::string& path, const std::string& text) {
  const int result = session.platform.files->ReplaceFile(path, text);
  for (const std::string& notice : session.platform.files->TakeNotices()) {
    ReportError(session, notice);
  }
  if (result != 0) {
    ReportError(session,
                ShownName(path) + ": " + FileProblem(session, path, result, FileUse::kWrite));
  }
  return result == 0;
}

}  // namespace sw7240
