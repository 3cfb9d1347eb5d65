#include "platform/printer.h"

#include <cstdint>

#include "base/cp437.h"

namespace sw7240 {

namespace {

// True when a printer-state-reasons keyword is at the error level: IPP gives errors the
// suffix "-error" or no suffix at all; "-warning" and "-report" do not stop a job.
bool IsErrorReason(std::string_view reason) {
  return !reason.ends_with("-warning") && !reason.ends_with("-report");
}

}  // namespace

std::string PrinterLineBytes(std::string_view line) { return Utf8FromCp437(line) + "\r\n"; }

int CupsStateError(bool found, int printerState, std::string_view reasons, bool accepting) {
  if (!found) return 68;
  bool outOfPaper = false;
  bool timedOut = false;
  bool fault = false;
  while (!reasons.empty()) {
    const size_t comma = reasons.find(',');
    std::string_view reason = reasons.substr(0, comma);
    reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
    while (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
    if (reason.empty() || reason == "none") continue;
    if (reason.starts_with("media-empty") || reason.starts_with("media-needed")) {
      outOfPaper = outOfPaper || IsErrorReason(reason) || printerState == 5;
    } else if (reason.starts_with("timed-out") || reason.starts_with("offline") ||
               reason.starts_with("connecting-to-device")) {
      // The spooler keeps retrying an unreachable printer; only a stopped queue is an error.
      timedOut = timedOut || printerState == 5;
    } else if (!reason.starts_with("cups-") && IsErrorReason(reason)) {
      fault = true;
    }
  }
  if (outOfPaper) return 27;
  if (timedOut) return 24;
  if (fault || printerState == 5 || !accepting) return 25;
  return 0;
}

std::unique_ptr<Printer> MakePrinterFor(const char* setting) {
  const std::string value = setting == nullptr ? std::string() : std::string(setting);
  if (!value.empty() && value.front() == '/') return MakeFilePrinter(value);
  return MakeCupsPrinter(value);
}

}  // namespace sw7240
