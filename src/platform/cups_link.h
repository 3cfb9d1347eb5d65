// SPDX-License-Identifier: GPL-3.0-or-later
// One connection of the program's own to the CUPS server, every wait of it in the PrinterWait.
//
// libcups encodes the requests, speaks HTTP and authenticates; this class bounds it. It
// connects on a socket of its own first (without blocking, the keyboard watched), then lets
// libcups connect to the address that answered. libcups cuts its waits into short slices and
// asks OnSlice after each one whether to go on: that sleeps in the PrinterWait on the
// connection and the keyboard, until the data can have come or the deadline of the whole
// answer. The answer is read whole into memory before libcups decodes it, so an answer that
// comes in pieces is waited for as long as the deadline lets, never for a slice alone.
#pragma once

#ifdef SW7240_HAVE_CUPS
#include <cups/cups.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace sw7240 {

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

class CupsLink {
 public:
  explicit CupsLink(PrinterWait& wait) : wait_(wait) {}
  ~CupsLink();
  CupsLink(const CupsLink&) = delete;
  CupsLink& operator=(const CupsLink&) = delete;

  // Connects to the server (cupsServer, ippPort) by `deadline`, its name looked up within that
  // time too: 0; 68 when it is not there or refuses; 24 when it does not take the connection in
  // time; after a stop, 0 with stopped(). reason() says why a name lookup failed.
  int Connect(int64_t deadline);
  // Sends `request` to `resource` ("/", "/printers/NAME") followed by `document`, and reads
  // the whole answer by `deadline`. nullptr when there is none: error() says why (24 when
  // the time ran out, 25 when the server broke off, refused the credentials or answered with
  // something else than IPP), 0 after a stop. The answer's own IPP status is the caller's.
  IppMessage Ask(ipp_t* request, const char* resource, std::string_view document, int64_t deadline);
  int error() const { return stopped_ ? 0 : error_; }
  bool stopped() const { return stopped_; }
  const std::string& reason() const { return reason_; }

 private:
  static int OnSlice(http_t* http, void* link);
  // One wait in the PrinterWait for `fd` (negative: none) to have `events`, up to the
  // deadline; false once it has passed (timedOut) or the user stopped (stopped).
  bool WaitOn(int fd, short events);
  int FindServer(const char* server, int port);
  int Fail(int error);
  IppMessage AskOnce(const std::string& body, const char* resource, int64_t deadline,
                     bool& unauthorized);
  void Close();

  PrinterWait& wait_;
  http_t* http_ = nullptr;
  int64_t deadline_ = 0;
  short events_ = 0;  // what the wait in OnSlice waits for
  bool stopped_ = false;
  bool timedOut_ = false;
  bool reusable_ = false;  // the server keeps the connection open for the next request
  int error_ = 0;
  std::string authorization_;
  std::vector<http_addrlist_t> addresses_;  // the server's, looked up once for every connection
  std::string reason_;
};

}  // namespace sw7240
#endif
