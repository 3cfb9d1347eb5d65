// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/cp437.h"

namespace sw7240 {

namespace {

// True when a printer-state-reasons keyword is at the error level: IPP gives errors the
// suffix "-error" or no suffix at all; "-warning" and "-report" do not stop a job.
bool IsErrorReason(std::string_view reason) {
  return !reason.ends_with("-warning") && !reason.ends_with("-report");
}

// The text filters' own pitch, and the page they print on when they know no other: Letter
// high, A4 wide (the smaller of each), 0.25 inch at the sides and 0.5 inch at top and bottom.
constexpr double kDefaultLinesPerInch = 6;
constexpr double kDefaultCharactersPerInch = 10;
constexpr PrintableArea kUnknownArea{595.0 - 2 * 18.0, 792.0 - 2 * 36.0};

// The pitch at which `count` lines or characters fill no more than `inches`, or 0 when the
// default does. The filters count whole lines of a size they work out in floating point, so a
// quarter of one is kept spare.
double PitchFor(double inches, int count, double standard) {
  if (inches <= 0 || count <= 0) return 0;
  const double needed = (count + 0.25) / inches;
  if (needed <= standard) return 0;
  return std::ceil(needed * 2) / 2;
}

}  // namespace

std::string PrinterLineBytes(std::string_view line, std::string_view end) {
  std::string bytes = Utf8FromCp437(line);
  bytes += end;
  return bytes;
}

QueueKind KindOfQueue(std::string_view makeAndModel, const std::vector<std::string>& formats) {
  if (makeAndModel == "Local Raw Printer") return QueueKind::kRaw;
  const auto takes = [&](std::string_view format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
  };
  if (takes("text/plain") && !takes("application/pdf") && !takes("application/postscript")) {
    return QueueKind::kTextOnly;
  }
  return QueueKind::kRendered;
}

int CupsStateError(bool found, int printerState, std::string_view reasons, bool accepting) {
  (void)printerState;  // stopped or not, a queue that accepts jobs holds them until it runs
  if (!found) return 68;
  bool outOfPaper = false;
  bool fault = false;
  while (!reasons.empty()) {
    const size_t comma = reasons.find(',');
    std::string_view reason = reasons.substr(0, comma);
    reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
    while (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
    if (reason.empty() || reason == "none") continue;
    if (reason.starts_with("media-empty") || reason.starts_with("media-needed")) {
      outOfPaper = outOfPaper || IsErrorReason(reason);
    } else if (reason.starts_with("timed-out") || reason.starts_with("offline") ||
               reason.starts_with("connecting-to-device") || reason == "paused" ||
               reason == "moving-to-paused" || reason.starts_with("cups-")) {
      // The spooler retries an unreachable printer, and a paused queue holds its jobs.
    } else if (IsErrorReason(reason)) {
      fault = true;
    }
  }
  if (outOfPaper) return 27;
  if (fault || !accepting) return 25;
  return 0;
}

TextPitch PitchToFit(PrintableArea area, int lines, int columns) {
  if (area.width <= 0 || area.height <= 0) area = kUnknownArea;
  return {PitchFor(area.height / 72.0, lines, kDefaultLinesPerInch),
          PitchFor(area.width / 72.0, columns, kDefaultCharactersPerInch)};
}

std::unique_ptr<Printer> MakePrinterFor(const char* setting) {
  const std::string value = setting == nullptr ? std::string() : std::string(setting);
  if (!value.empty() && value.front() == '/') return MakeFilePrinter(value);
  return MakeCupsPrinter(value);
}

}  // namespace sw7240
