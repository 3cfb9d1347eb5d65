// The printer as a CUPS destination: one job per print, the text sent as UTF-8 text/plain.
#include "platform/printer.h"

#ifdef SW7240_HAVE_CUPS
#include <cups/cups.h>

#include <cstdlib>
#endif

namespace sw7240 {

namespace {

#ifdef SW7240_HAVE_CUPS

// An IPP failure of the job itself: a destination gone is an absent printer, one that
// refuses jobs is at fault, a lost connection has timed out.
int IppError(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_OK:
    case IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED:
    case IPP_STATUS_OK_CONFLICTING:
      return 0;
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return 68;
    case IPP_STATUS_ERROR_TIMEOUT:
      return 24;
    default:
      return 25;
  }
}

class CupsPrinter final : public Printer {
 public:
  explicit CupsPrinter(std::string destination) : destination_(std::move(destination)) {}
  ~CupsPrinter() override {
    if (job_ != 0) End(false);
  }

  int Begin() override {
    if (job_ != 0) End(false);
    cups_dest_t* dest = cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, destination_.empty() ? nullptr : destination_.c_str(), nullptr);
    if (dest == nullptr) return 68;
    name_ = dest->name;
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* reasons = cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const int error = CupsStateError(
        true, state == nullptr ? 3 : std::atoi(state), reasons == nullptr ? "" : reasons,
        accepting == nullptr || std::string_view(accepting) != "false");
    cupsFreeDests(1, dest);
    if (error != 0) return error;

    job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.c_str(), "sw7240", 0, nullptr);
    if (job_ == 0) return IppError(cupsLastError());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name_.c_str(), job_, "sw7240", CUPS_FORMAT_TEXT, 1) !=
        HTTP_STATUS_CONTINUE) {
      const int startError = IppError(cupsLastError());
      cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), job_, 0);
      job_ = 0;
      return startError == 0 ? 25 : startError;
    }
    return 0;
  }

  int WriteLine(std::string_view line) override {
    if (job_ == 0) return 68;
    const std::string bytes = PrinterLineBytes(line);
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
      return 24;
    return 0;
  }

  int End(bool) override {
    if (job_ == 0) return 0;
    job_ = 0;
    // The lines sent before a failure are still handed to the spooler.
    return IppError(cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str()));
  }

 private:
  std::string destination_;
  std::string name_;
  int job_ = 0;
};

#else

class CupsPrinter final : public Printer {
 public:
  explicit CupsPrinter(std::string) {}
  int Begin() override { return 68; }
  int WriteLine(std::string_view) override { return 68; }
  int End(bool) override { return 0; }
};

#endif

}  // namespace

std::unique_ptr<Printer> MakeCupsPrinter(std::string destination) {
  return std::make_unique<CupsPrinter>(std::move(destination));
}

}  // namespace sw7240
