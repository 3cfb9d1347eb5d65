// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_clone_report.h"

#include "base/text.h"
#include "cli/cli_history.h"
#include "cli/cli_json.h"
#include "platform/dos_files.h"
#include "platform/file_facts.h"
#include "radio/identity.h"
#include "sheets/csv.h"

namespace sw7240 {

namespace {

// IdentityDigits gives an empty text for an identity that is off. The report needs "OFF" for it,
// because an empty field there means not known.
std::string IdentityShown(const MemoryImage& image, int address) {
  const std::string digits = IdentityDigits(image, address);
  return digits.empty() ? "OFF" : digits;
}

}  // namespace

void TakeIdentities(RadioRecord& record, const MemoryImage& image) {
  record.dscId = IdentityShown(image, kDscIdAddress);
  record.atisId = IdentityShown(image, kAtisIdAddress);
}

std::string ReportText(const std::vector<RadioRecord>& records) {
  std::string csv = CsvRecord({"Port", "Direction", "Result", "DSC ID", "ATIS ID", "Start", "End",
                               "Verify", "File", "Backup", "Message"});
  for (const RadioRecord& r : records) {
    // The fields must stay in the order of the heading above; nothing checks that the two lists
    // agree.
    csv += CsvRecord({r.device, r.direction, r.result, r.dscId, r.atisId,
                      LocalTimeText(r.startSeconds), LocalTimeText(r.endSeconds), r.verify, r.file,
                      r.backup, r.message});
  }
  return csv;
}

bool ReportCanBeWritten(CliSession& session, const CliOptions& options) {
  const std::string& path = options.reportPath;
  if (path.empty()) return true;
  ResolvedPath resolved;
  if (const int error = session.platform.files->Resolve(path, resolved)) {
    ReportError(session, ShownName(path) + ": " + ErrorMessage(session, error));
    return false;
  }
  // A path that does not exist yet passes, since the report will create it; only an existing
  // directory is refused here.
  if (const std::optional<FileFacts> facts = FileFactsOf(resolved.posix);
      resolved.exists && facts && facts->directory) {
    ReportError(session, ShownName(path) + ": is a directory");
    return false;
  }
  // files[0] is the input of a Clone Out and the target of a Clone In, so the report can replace
  // neither when that names a file.
  return !RefuseSameFile(session, options.files[0], path);
}

bool WriteReport(CliSession& session, const CliOptions& options,
                 const std::vector<RadioRecord>& records) {
  const std::string& path = options.reportPath;
  if (path.empty()) return true;
  // "Fleet.JSON" is written as JSON too; lower-casing serves the comparison only, and the file
  // keeps the name as given.
  const bool json = LowerCased(path).ends_with(".json");
  return WriteTextFile(session, path, json ? JsonText(ReportJson(records)) : ReportText(records));
}

}  // namespace sw7240
