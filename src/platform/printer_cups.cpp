// SPDX-License-Identifier: GPL-3.0-or-later
// The printer as a CUPS destination: one job per print, the text sent as UTF-8 text/plain,
// with the destination's options as lp sends them and the pitch that fits the page.
//
// How it works: the whole exchange with the scheduler goes over one connection of our own
// whose waits libcups cuts into short slices (httpSetTimeout). Between slices it calls
// KeepWaiting, which sleeps in the PrinterWait on the connection and the keyboard, and ends
// the exchange at the deadline or when the user stops the print. Before libcups connects, the
// server is asked once on a connection of our own, without blocking and polled the same way,
// so a server that is unreachable or does not answer is waited for with the keyboard watched
// too: libcups has waits of its own (up to a second for each request's "100 Continue", and a
// search over the default connection for a destination that was not found) that would not be.
#include "platform/printer.h"

#ifdef SW7240_HAVE_CUPS
#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

namespace sw7240 {

namespace {

#ifdef SW7240_HAVE_CUPS

// How long libcups waits on its own before it asks KeepWaiting whether to go on.
constexpr double kLibraryWaitSeconds = 0.01;
// The longest sleep of KeepWaiting. It wakes when the server sends and when a key comes; a
// wait for the server to take more data is looked at again after this.
constexpr int64_t kSliceMs = 100;

// One exchange with the scheduler: its deadline and how it ended.
struct Exchange {
  PrinterWait& wait;
  int64_t deadline = 0;
  bool timedOut = false;
  bool stopped = false;

  // Sleeps on fd until `events`, the deadline or a stop; false when the exchange is over.
  bool Wait(int fd, short events, int64_t sliceMs) {
    if (timedOut || stopped) return false;
    const int64_t now = wait.Now();
    if (now >= deadline) {
      timedOut = true;
      return false;
    }
    if (!wait.Wait(fd, events, sliceMs < 0 ? deadline : std::min(deadline, now + sliceMs))) {
      stopped = true;
      return false;
    }
    return true;
  }
  // The error number of a failed step: 24 when it ran out of time, else `otherwise`.
  int Failure(int otherwise) const { return timedOut ? 24 : otherwise; }
};

int KeepWaiting(http_t* http, void* data) {
  return static_cast<Exchange*>(data)->Wait(httpGetFd(http), POLLIN, kSliceMs) ? 1 : 0;
}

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

int SocketError(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

// True when the socket has something to read, or `events`, now.
bool Ready(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, 0) > 0;
}

// Asks the scheduler on a connection of our own, without blocking and with the keyboard
// watched, for the cheapest answer HTTP has: the address that answered (from the list, which
// the caller frees), or nullptr when none took the connection or the exchange timed out or
// was stopped. libcups then talks to a scheduler that is there and answering; its own waits
// for an answer that starts late are not ours.
http_addrlist_t* ReachServer(http_addrlist_t* addresses, Exchange& exchange) {
  static constexpr char kAsk[] =
      "OPTIONS * HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  for (http_addrlist_t* address = addresses; address != nullptr; address = address->next) {
    const int fd =
        ::socket(httpAddrFamily(&address->addr), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    bool reached = ::connect(fd, &address->addr.addr,
                             static_cast<socklen_t>(httpAddrLength(&address->addr))) == 0;
    if (!reached && (errno == EINPROGRESS || errno == EAGAIN)) {
      while (!Ready(fd, POLLOUT) && exchange.Wait(fd, POLLOUT, -1)) {
      }
      reached = Ready(fd, POLLOUT) && SocketError(fd) == 0;
    }
    bool answered = false;
    if (reached && ::send(fd, kAsk, sizeof kAsk - 1, MSG_NOSIGNAL) == sizeof kAsk - 1) {
      while (!(answered = Ready(fd, POLLIN)) && exchange.Wait(fd, POLLIN, -1)) {
      }
    }
    ::close(fd);
    if (answered) return address;
    if (exchange.timedOut || exchange.stopped) return nullptr;
  }
  return nullptr;
}

// libcups's objects of one print, given back on every path.
struct Session {
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int optionCount = 0;
  cups_option_t* options = nullptr;
  ~Session() {
    cupsFreeOptions(optionCount, options);
    if (info != nullptr) cupsFreeDestInfo(info);
    if (dest != nullptr) cupsFreeDests(1, dest);
    if (http != nullptr) httpClose(http);
  }
  void AddIfUnset(const char* name, double value) {
    if (value <= 0 || cupsGetOption(name, optionCount, options) != nullptr) return;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    optionCount = cupsAddOption(name, text, optionCount, &options);
  }
};

class CupsPrinter final : public Printer {
 public:
  explicit CupsPrinter(std::string destination) {
    const size_t slash = destination.find('/');
    queue_ = destination.substr(0, slash);
    if (slash != std::string::npos) instance_ = destination.substr(slash + 1);
  }

  int Print(const PrintJob& job, PrinterWait& wait) override {
    cupsSetPasswordCB2(NoPassword, nullptr);
    Exchange exchange{wait, wait.Now() + kPrinterTimeoutMs};
    Session s;
    if (const int error = Connect(s, exchange); error != 0 || exchange.stopped) return error;
    exchange.deadline = wait.Now() + kPrinterTimeoutMs;  // the connection stands: now the job
    httpSetTimeout(s.http, kLibraryWaitSeconds, KeepWaiting, &exchange);

    s.dest = cupsGetNamedDest(s.http, queue_.empty() ? nullptr : queue_.c_str(),
                              instance_.empty() ? nullptr : instance_.c_str());
    if (s.dest == nullptr) return exchange.Failure(68);
    const char* state = cupsGetOption("printer-state", s.dest->num_options, s.dest->options);
    const char* reasons =
        cupsGetOption("printer-state-reasons", s.dest->num_options, s.dest->options);
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", s.dest->num_options, s.dest->options);
    if (const int error = CupsStateError(
            true, state == nullptr ? 3 : std::atoi(state), reasons == nullptr ? "" : reasons,
            accepting == nullptr || std::string_view(accepting) != "false");
        error != 0) {
      return error;
    }
    s.info = cupsCopyDestInfo(s.http, s.dest);
    if (s.info == nullptr) return exchange.Failure(IppError(cupsLastError()));

    // The job's options are the destination's, as lp sends them, and the pitch that fits
    // the page where the user set none.
    for (int i = 0; i < s.dest->num_options; ++i) {
      s.optionCount = cupsAddOption(s.dest->options[i].name, s.dest->options[i].value,
                                    s.optionCount, &s.options);
    }
    PrintableArea area;
    cups_size_t size{};
    if (cupsGetDestMediaDefault(s.http, s.dest, s.info, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
      area.width = (size.width - size.left - size.right) * 72.0 / 2540.0;
      area.height = (size.length - size.top - size.bottom) * 72.0 / 2540.0;
    }
    if (exchange.timedOut || exchange.stopped) return exchange.Failure(0);
    const TextPitch pitch = PitchToFit(area, job.pageLines, job.pageColumns);
    s.AddIfUnset("lpi", pitch.linesPerInch);
    s.AddIfUnset("cpi", pitch.charactersPerInch);

    int jobId = 0;
    const ipp_status_t created = cupsCreateDestJob(s.http, s.dest, s.info, &jobId,
                                                   job.title.c_str(), s.optionCount, s.options);
    if (jobId == 0) return exchange.Failure(IppError(created) == 0 ? 25 : IppError(created));
    if (cupsStartDestDocument(s.http, s.dest, s.info, jobId, job.title.c_str(), CUPS_FORMAT_TEXT, 0,
                              nullptr, 1) != HTTP_STATUS_CONTINUE) {
      return exchange.Failure(25);
    }
    for (const std::string& line : job.lines) {
      const std::string bytes = PrinterLineBytes(line);
      if (cupsWriteRequestData(s.http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        return exchange.Failure(24);
      }
    }
    return exchange.Failure(IppError(cupsFinishDestDocument(s.http, s.dest, s.info)));
  }

 private:
  // Opens the connection to the scheduler: 0, 68 when it is not there or refuses, 24 when it
  // does not answer in time.
  static int Connect(Session& s, Exchange& exchange) {
    const char* server = cupsServer();
    char port[16];
    std::snprintf(port, sizeof port, "%d", ippPort());
    http_addrlist_t* addresses = httpAddrGetList(server, AF_UNSPEC, port);
    if (addresses == nullptr) return 68;
    http_addrlist_t* reached = ReachServer(addresses, exchange);
    if (reached != nullptr) {
      const int64_t left = std::max<int64_t>(exchange.deadline - exchange.wait.Now(), 100);
      s.http = httpConnect2(server, ippPort(), reached, AF_UNSPEC, cupsEncryption(), 1,
                            static_cast<int>(left), nullptr);
    }
    httpAddrFreeList(addresses);
    if (s.http != nullptr || exchange.stopped) return 0;
    return exchange.Failure(68);
  }

  std::string queue_;
  std::string instance_;
};

#else

class CupsPrinter final : public Printer {
 public:
  explicit CupsPrinter(std::string) {}
  int Print(const PrintJob&, PrinterWait&) override { return 68; }
};

#endif

}  // namespace

std::unique_ptr<Printer> MakeCupsPrinter(std::string destination) {
  return std::make_unique<CupsPrinter>(std::move(destination));
}

}  // namespace sw7240
