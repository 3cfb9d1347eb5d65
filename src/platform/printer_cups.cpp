// SPDX-License-Identifier: GPL-3.0-or-later
// The printer as a CUPS destination: one job per print (Create-Job, then Send-Document with
// the text), with the destination's options as lp sends them and the page made to hold the
// longest table.
//
// Every request goes over a CupsLink, which bounds each answer (kPrinterTimeoutMs from the
// request) with the keyboard watched; nothing else of libcups that talks to the server is
// called, so no search for destinations or wait of the library's own can hold the print. The
// destination is found as lp finds it (cups_destination.h); only a default that no setting
// names is asked of the server. A job that was made but cannot be completed is cancelled, so
// that nothing the user was told had failed prints later.
#include "platform/printer.h"

#ifdef SW7240_HAVE_CUPS
#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/hex.h"
#include "platform/cups_destination.h"
#include "platform/cups_library.h"
#include "platform/cups_link.h"
#endif

namespace sw7240 {

namespace {

#ifdef SW7240_HAVE_CUPS

// IPP caps a name at 255 bytes.
constexpr size_t kNameLimit = 255;

// The full-screen program cannot ask for a password on the terminal: a queue that wants one
// refuses the job instead.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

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

bool Succeeded(ipp_t* answer) {
  return answer != nullptr && IppError(ippGetStatusCode(answer)) == 0;
}

std::string PercentEncoded(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%' + HexEncode(std::string_view(&c, 1));
    }
  }
  return out;
}

// The text cut to `limit` bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string Text(ipp_t* ipp, const char* name, int element = 0) {
  ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
  const char* value = a == nullptr ? nullptr : ippGetString(a, element, nullptr);
  return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> Texts(ipp_t* ipp, const char* name) {
  std::vector<std::string> out;
  ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
  for (int i = 0; a != nullptr && i < ippGetCount(a); ++i) {
    if (const char* value = ippGetString(a, i, nullptr)) out.emplace_back(value);
  }
  return out;
}

std::optional<int> Integer(ipp_t* ipp, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
  if (a == nullptr) return std::nullopt;
  return ippGetInteger(a, 0);
}

// The job's options, as libcups holds them.
class Options {
 public:
  Options() = default;
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  ~Options() { cupsFreeOptions(count_, options_); }
  void Parse(const std::string& text) {
    count_ = cupsParseOptions(text.c_str(), count_, &options_);
  }
  const char* Get(const char* name) const { return cupsGetOption(name, count_, options_); }
  void AddIfUnset(const std::string& name, const std::string& value) {
    if (Get(name.c_str()) == nullptr) {
      count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
    }
  }
  void Encode(ipp_t* request) const {
    cupsEncodeOptions2(request, count_, options_, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, count_, options_, IPP_TAG_JOB);
  }

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A size as the job names it (media or PageSize) or the queue does (media-default).
pwg_media_t* MediaNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  if (pwg_media_t* m = pwgMediaForPWG(name.c_str())) return m;
  if (pwg_media_t* m = pwgMediaForLegacy(name.c_str())) return m;
  return pwgMediaForPPD(name.c_str());
}

// The size the user's options name; nullptr when they name none.
const char* NamedMedia(const Options& options) {
  for (const char* name : {"media", "PageSize"}) {
    if (const char* value = options.Get(name)) return value;
  }
  return nullptr;
}

std::string JobMedia(const Options& options, ipp_t* printer) {
  const char* named = NamedMedia(options);
  return named != nullptr ? named : Text(printer, "media-default");
}

// The part of the job's sheet that is printed on: the queue's default size and margins, or
// the size the user's options name with the default's margins.
PrintableArea AreaOf(const Options& options, ipp_t* printer) {
  ipp_attribute_t* col = ippFindAttribute(printer, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
  ipp_t* media = col == nullptr ? nullptr : ippGetCollection(col, 0);
  ipp_t* size = nullptr;
  if (media != nullptr) {
    ipp_attribute_t* s = ippFindAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION);
    size = s == nullptr ? nullptr : ippGetCollection(s, 0);
  }
  double width = size == nullptr ? 0 : Integer(size, "x-dimension").value_or(0);
  double length = size == nullptr ? 0 : Integer(size, "y-dimension").value_or(0);
  if (const char* named = NamedMedia(options)) {
    if (pwg_media_t* m = MediaNamed(named)) {
      width = m->width;
      length = m->length;
    }
  }
  if (width <= 0 || length <= 0) return {};
  const auto margin = [&](const char* name) {
    return media == nullptr ? 0.0 : static_cast<double>(Integer(media, name).value_or(0));
  };
  // Hundredths of millimetres to points.
  constexpr double kPoints = 72.0 / 2540.0;
  return {(width - margin("media-left-margin") - margin("media-right-margin")) * kPoints,
          (length - margin("media-top-margin") - margin("media-bottom-margin")) * kPoints};
}

// A queue whose driver prints text as it comes gets a page long enough for the longest table
// and no margins above and below, so that each table comes out on one page, as far as the
// queue's driver takes a page length (the "Generic Text-Only" driver has one per size).
void FitTextPage(Options& options, ipp_t* printer, int lines) {
  options.AddIfUnset("page-top", "0");
  options.AddIfUnset("page-bottom", "0");
  pwg_media_t* media = MediaNamed(JobMedia(options, printer));
  if (media != nullptr && media->ppd != nullptr) {
    options.AddIfUnset(std::string(media->ppd) + "NumLines", std::to_string(lines));
  }
}

IppMessage Request(ipp_op_t operation, const std::string& printerUri) {
  IppMessage request(ippNewRequest(operation));
  if (!printerUri.empty()) {
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri.c_str());
  }
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

void AskFor(ipp_t* request, std::initializer_list<const char*> attributes) {
  std::vector<const char*> names(attributes);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(names.size()), nullptr, names.data());
}

// The state of one print: the queue, and what the scheduler was asked to make.
struct Queue {
  std::string name;
  std::string uri;       // ipp://localhost/printers/NAME, as lp names it
  std::string resource;  // /printers/NAME
  int upTime = 0;        // the scheduler's clock when the print began
};

class CupsPrinter final : public Printer {
 public:
  explicit CupsPrinter(std::string destination) : named_(std::move(destination)) {}

  PrintOutcome Print(const PrintJob& job, PrinterWait& wait) override {
    SharedLibrary* library = CupsLibrary();
    if (!library->Load()) {
      PrintOutcome missing(68);
      missing.detail = "install " + library->PackageOrName();
      missing.notice = library->Missing("printing to CUPS");
      return missing;
    }
    cupsSetPasswordCB2(NoPassword, nullptr);
    const CupsSettings settings = ReadCupsSettings();
    CupsDestination destination = ChooseDestination(named_, settings);

    CupsLink link(wait);
    if (const int error = link.Connect(wait.Now() + kPrinterTimeoutMs); error != 0) {
      PrintOutcome failed(error);
      failed.detail = link.reason();
      return failed;
    }
    if (link.stopped()) return 0;
    if (destination.queue.empty()) {
      IppMessage request = Request(IPP_OP_CUPS_GET_DEFAULT, "");
      AskFor(request.get(), {"printer-name"});
      IppMessage answer = link.Ask(request.get(), "/", {}, wait.Now() + kPrinterTimeoutMs);
      if (answer == nullptr) return link.error();
      destination.queue = Text(answer.get(), "printer-name");
      if (destination.queue.empty()) return 68;  // no destination at all
    }
    Queue queue;
    queue.name = destination.queue;
    queue.resource = "/printers/" + PercentEncoded(queue.name);
    queue.uri = "ipp://localhost" + queue.resource;

    IppMessage request = Request(IPP_OP_GET_PRINTER_ATTRIBUTES, queue.uri);
    AskFor(request.get(), {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs",
                           "printer-make-and-model", "document-format-supported", "media-default",
                           "media-col-default", "printer-up-time"});
    IppMessage printer = link.Ask(request.get(), "/", {}, wait.Now() + kPrinterTimeoutMs);
    if (printer == nullptr) return link.error();
    if (const int error = IppError(ippGetStatusCode(printer.get())); error != 0) return error;
    std::string reasons;
    for (const std::string& reason : Texts(printer.get(), "printer-state-reasons")) {
      reasons += (reasons.empty() ? "" : ",") + reason;
    }
    ipp_attribute_t* accepting =
        ippFindAttribute(printer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (const int error =
            CupsStateError(true, Integer(printer.get(), "printer-state").value_or(3), reasons,
                           accepting == nullptr || ippGetBoolean(accepting, 0) != 0);
        error != 0) {
      return error;
    }
    queue.upTime = Integer(printer.get(), "printer-up-time").value_or(0);

    // The job's options: the user's for the destination, as lp sends them, then what makes
    // the longest table fit one page where the user set nothing else.
    Options options;
    for (const std::string& text : DestinationOptionTexts(destination, settings))
      options.Parse(text);
    const QueueKind kind = KindOfQueue(Text(printer.get(), "printer-make-and-model"),
                                       Texts(printer.get(), "document-format-supported"));
    std::string document;
    const char* format = CUPS_FORMAT_TEXT;
    if (kind == QueueKind::kRendered) {
      const TextPitch pitch =
          PitchToFit(AreaOf(options, printer.get()), job.pageLines, job.pageColumns);
      if (pitch.linesPerInch > 0) options.AddIfUnset("lpi", Number(pitch.linesPerInch));
      if (pitch.charactersPerInch > 0) options.AddIfUnset("cpi", Number(pitch.charactersPerInch));
    } else if (kind == QueueKind::kTextOnly) {
      FitTextPage(options, printer.get(),
                  std::max(job.pageLines, static_cast<int>(job.lines.size())));
    } else {
      format = CUPS_FORMAT_RAW;
    }
    // The text-only driver ends lines as its printer wants; a raw queue's printer is a line
    // printer as the program always knew it, which takes CR LF, and the print's one form feed
    // brings the next print to a page of its own.
    const char* lineEnd = kind == QueueKind::kTextOnly ? "\n" : "\r\n";
    for (const std::string& line : job.lines) document += PrinterLineBytes(line, lineEnd);
    if (kind == QueueKind::kRaw) document += '\f';

    const std::string title = CutUtf8(job.title, kNameLimit);
    IppMessage create = Request(IPP_OP_CREATE_JOB, queue.uri);
    ippAddString(create.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    options.Encode(create.get());
    IppMessage created =
        link.Ask(create.get(), queue.resource.c_str(), {}, wait.Now() + kPrinterTimeoutMs);
    if (created == nullptr) {
      // The job may have been made: its number never came, so it is looked for.
      return LeftOver(link.error(), wait, queue, 0, title);
    }
    if (const int error = IppError(ippGetStatusCode(created.get())); error != 0) return error;
    const int jobId = Integer(created.get(), "job-id").value_or(0);
    if (jobId <= 0) return 25;

    IppMessage send = Request(IPP_OP_SEND_DOCUMENT, queue.uri);
    ippAddInteger(send.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                 title.c_str());
    ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 format);
    ippAddBoolean(send.get(), IPP_TAG_OPERATION, "last-document", 1);
    IppMessage sent =
        link.Ask(send.get(), queue.resource.c_str(), document, wait.Now() + kPrinterTimeoutMs);
    if (Succeeded(sent.get())) return 0;
    const int error = sent != nullptr ? IppError(ippGetStatusCode(sent.get())) : link.error();
    return LeftOver(error, wait, queue, jobId, title);
  }

 private:
  // After a print that did not complete: cancels its job on the queue, or, when the job's
  // number never came (jobId 0), the jobs of this user there with the print's title that
  // were made since the print began and that hold no document. The outcome is `error` (0
  // after a stop), with a word on what could not be cancelled.
  static PrintOutcome LeftOver(int error, PrinterWait& wait, const Queue& queue, int jobId,
                               const std::string& title) {
    PrintOutcome outcome(error);
    if (error == 0 && !wait.Resume()) return outcome;  // Ctrl+C: the program ends at once
    CupsLink link(wait);
    bool cleared = link.Connect(wait.Now() + kPrinterTimeoutMs) == 0 && !link.stopped();
    std::vector<int> jobs;
    if (cleared && jobId > 0) {
      jobs.push_back(jobId);
    } else if (cleared) {
      IppMessage request = Request(IPP_OP_GET_JOBS, queue.uri);
      ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-jobs", 1);
      ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                   "not-completed");
      AskFor(request.get(), {"job-id", "job-name", "time-at-creation", "job-k-octets"});
      IppMessage answer = link.Ask(request.get(), "/", {}, wait.Now() + kPrinterTimeoutMs);
      cleared = Succeeded(answer.get());
      if (cleared) jobs = JobsLeft(answer.get(), title, queue.upTime);
    }
    for (const int id : jobs) {
      IppMessage cancel = Request(IPP_OP_CANCEL_JOB, queue.uri);
      ippAddInteger(cancel.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
      IppMessage answer =
          link.Ask(cancel.get(), queue.resource.c_str(), {}, wait.Now() + kPrinterTimeoutMs);
      // A job that is gone or done already is not left either.
      const ipp_status_t status =
          answer == nullptr ? IPP_STATUS_ERROR_INTERNAL : ippGetStatusCode(answer.get());
      if (IppError(status) != 0 && status != IPP_STATUS_ERROR_NOT_FOUND &&
          status != IPP_STATUS_ERROR_NOT_POSSIBLE) {
        cleared = false;
        outcome.detail = "job " + queue.name + "-" + std::to_string(id) + " left on the queue";
      }
    }
    if (!cleared && outcome.detail.empty()) {
      outcome.detail =
          jobId > 0 ? "job " + queue.name + "-" + std::to_string(jobId) + " left on the queue"
                    : "a job may be left on " + queue.name;
    }
    if (!cleared && outcome.error == 0) outcome.error = link.error();
    return outcome;
  }

  // The jobs of a Get-Jobs answer that this print made: its title, made at or after the
  // scheduler's time when the print began, no document yet.
  static std::vector<int> JobsLeft(ipp_t* answer, const std::string& title, int since) {
    std::vector<int> jobs;
    int id = 0;
    std::string name;
    int created = 0;
    int size = 0;
    const auto endOfJob = [&] {
      if (id > 0 && name == title && created >= since && size == 0) jobs.push_back(id);
      id = created = size = 0;
      name.clear();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(answer); a != nullptr;
         a = ippNextAttribute(answer)) {
      const char* attribute = ippGetName(a);
      if (attribute == nullptr) {  // between two jobs
        endOfJob();
        continue;
      }
      const std::string_view n(attribute);
      if (n == "job-id") id = ippGetInteger(a, 0);
      if (n == "time-at-creation") created = ippGetInteger(a, 0);
      if (n == "job-k-octets") size = ippGetInteger(a, 0);
      if (n == "job-name") {
        const char* value = ippGetString(a, 0, nullptr);
        name = value == nullptr ? "" : value;
      }
    }
    endOfJob();
    return jobs;
  }

  std::string named_;
};

#else

class CupsPrinter final : public Printer {
 public:
  explicit CupsPrinter(std::string) {}
  PrintOutcome Print(const PrintJob&, PrinterWait&) override { return 68; }
};

#endif

}  // namespace

std::unique_ptr<Printer> MakeCupsPrinter(std::string destination) {
  return std::make_unique<CupsPrinter>(std::move(destination));
}

}  // namespace sw7240
