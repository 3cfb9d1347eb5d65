// The line printer: where Print Current sends the lines of a table.
//
// One print is one job: Begin, the lines, End. Lines come in the program's own code page
// 437 text without a line end; each back end adds CR LF and writes the text in UTF-8.
// Every step returns 0 or the program's error number (24 "Device timeout", 25 "Device
// fault", 27 "Out of paper", 68 "Device unavailable", or a file error such as 61 or 70).
// SW7240_PRINTER chooses the back end: unset or empty, the default CUPS destination; a
// value starting with "/", a file or device that each print appends to; anything else, the
// name of a CUPS destination.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace sw7240 {

class Printer {
 public:
  virtual ~Printer() = default;

  // Checks the printer and opens a job.
  virtual int Begin() = 0;
  // Sends one line followed by CR LF.
  virtual int WriteLine(std::string_view line) = 0;
  // Ends the job. With `complete` false (printing stopped at an error) what was sent is
  // still delivered if it can be; the result is then only informative.
  virtual int End(bool complete) = 0;
};

// Appends every print to a file or device, opened anew for each job.
std::unique_ptr<Printer> MakeFilePrinter(std::string path);
// A CUPS destination; an empty name is the default destination. Gives a printer whose
// every job fails with 68 when the program was built without CUPS.
std::unique_ptr<Printer> MakeCupsPrinter(std::string destination);
// The back end that the value of SW7240_PRINTER names (nullptr: unset).
std::unique_ptr<Printer> MakePrinterFor(const char* setting);

// The error number for a CUPS destination's state: `found` false when there is no such
// destination (68); printerState is the IPP printer-state (3 idle, 4 processing, 5
// stopped); reasons is the comma-separated printer-state-reasons; accepting is
// printer-is-accepting-jobs. 0 when a job may be sent.
int CupsStateError(bool found, int printerState, std::string_view reasons, bool accepting);

// What every back end sends for one line: the text in UTF-8, then CR LF.
std::string PrinterLineBytes(std::string_view line);

}  // namespace sw7240
