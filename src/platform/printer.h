// SPDX-License-Identifier: GPL-3.0-or-later
// The line printer: where Print Current sends the lines of a table.
//
// One print is one job, handed whole to Print. A back end never blocks on its printer: where
// it would wait for the device or the print server it sleeps in the PrinterWait it was given,
// which watches the keyboard and the clock at the same time, so a printer that does not answer
// costs at most the bound (kPrinterTimeoutMs, then 24 "Device timeout") and a key that stops
// the print acts at once. Lines come in the program's own code page 437 text without a line
// end; each back end sends them in UTF-8 with CR LF. Print returns 0 or the program's error
// number (24 "Device timeout", 25 "Device fault", 27 "Out of paper", 68 "Device unavailable",
// or a file error such as 61 or 70); after a stop its result means nothing.
// SW7240_PRINTER chooses the back end: unset or empty, the default CUPS destination; a
// value starting with "/", a file or device that each print appends to; anything else, the
// name of a CUPS destination, "queue" or "queue/instance" as lp -d takes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw7240 {

// The longest time a back end waits for its printer: to connect, and then to send the job.
inline constexpr int64_t kPrinterTimeoutMs = 10000;

struct PrintJob {
  std::string title;               // what the queue lists: "BOAT.QLX - INT CHANNEL"
  std::vector<std::string> lines;  // every line of the print, the closing empty line included
  // The size every print is made to fit on one page: the longest and the widest print of the
  // program, so that all tables come out alike.
  int pageLines = 0;
  int pageColumns = 0;
};

// How a back end waits while a job is under way.
class PrinterWait {
 public:
  virtual ~PrinterWait() = default;
  // Milliseconds on the monotonic clock.
  virtual int64_t Now() noexcept = 0;
  // Sleeps until `fd` (-1: none) shows one of `events` or Now() reaches `until`, taking the
  // keys typed meanwhile. False when the user stopped the print: the back end then ends the
  // job and returns at once. Never throws, as it runs inside the print library's calls.
  virtual bool Wait(int fd, short events, int64_t until) noexcept = 0;
  // After a stop, lets the back end wait again to take back what it left on the printer's
  // queue; true when it may (a further stop ends that wait too), false when the program ends.
  virtual bool Resume() noexcept { return false; }
};

// How a print ended: 0 or the error number, and what the status line says after the error's
// text ("job PDF-12 left on the queue"); `notice` is a line for the user once the terminal is
// given back (a library to install).
struct PrintOutcome {
  PrintOutcome(int e = 0) : error(e) {}  // NOLINT: a bare error number is an outcome
  int error = 0;
  std::string detail;
  std::string notice;
};

class Printer {
 public:
  virtual ~Printer() = default;
  virtual PrintOutcome Print(const PrintJob& job, PrinterWait& wait) = 0;
};

// Appends every print to a file or device, opened anew for each job.
std::unique_ptr<Printer> MakeFilePrinter(std::string path);
// A CUPS destination, "queue" or "queue/instance"; an empty name is the default destination.
// Gives a printer whose every job fails with 68 when the program was built without CUPS.
std::unique_ptr<Printer> MakeCupsPrinter(std::string destination);
// The back end that the value of SW7240_PRINTER names (nullptr: unset).
std::unique_ptr<Printer> MakePrinterFor(const char* setting);

// The error number for a CUPS destination's state: `found` false when there is no such
// destination (68); printerState is the IPP printer-state (3 idle, 4 processing, 5
// stopped); reasons is the comma-separated printer-state-reasons; accepting is
// printer-is-accepting-jobs. 0 when a job may be sent: a stopped (paused) queue takes the
// job and holds it, as lp does.
int CupsStateError(bool found, int printerState, std::string_view reasons, bool accepting);

// What a back end sends for one line: the text in UTF-8, then the line end (CR LF unless the
// printer's driver wants another).
std::string PrinterLineBytes(std::string_view line, std::string_view end = "\r\n");

// How a CUPS queue prints text. kRendered: its driver sets the text on pages (PDF, PostScript,
// raster), in the pitch the job asks for. kTextOnly: its driver passes the text to the printer
// as it comes, with its own line ends and page length (a "Generic Text-Only" queue). kRaw: a
// queue without a driver, which passes the bytes as they are.
enum class QueueKind { kRendered, kTextOnly, kRaw };
// Told from the queue's printer-make-and-model and document-format-supported: the scheduler
// names a queue without a driver "Local Raw Printer"; a driver that takes text but neither PDF
// nor PostScript prints text as it comes.
QueueKind KindOfQueue(std::string_view makeAndModel, const std::vector<std::string>& formats);

// The part of a sheet that a printer prints on, in points (1/72 inch); 0 when not known.
struct PrintableArea {
  double width = 0;
  double height = 0;
};

// Lines and characters per inch for the text filters; 0 where their default (6 lines and 10
// characters per inch) already fits.
struct TextPitch {
  double linesPerInch = 0;
  double charactersPerInch = 0;
};

// The pitch at which `lines` lines of `columns` characters fit the area, in steps of half a
// line or character per inch. An area not known is taken as the smaller of A4 and Letter with
// the text filters' own margins.
TextPitch PitchToFit(PrintableArea area, int lines, int columns);

}  // namespace sw7240
