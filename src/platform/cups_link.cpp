// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cups_link.h"

#ifdef SW7240_HAVE_CUPS
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/name_lookup.h"

namespace sw7240 {

namespace {

// How long libcups waits by itself before it asks OnSlice whether to go on.
constexpr double kSliceSeconds = 0.01;

// A non-blocking connect leaves its outcome in SO_ERROR: 0 means connected. If the option itself
// cannot be read, that errno stands in, so the result is never 0 by mistake.
int SocketError(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

// Polls with a zero timeout, so it only looks and never sleeps; the sleeping is left to WaitOn.
bool Ready(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & events) != 0;
}

// Output callback of ippWriteIO. It takes every byte offered and reports the full count, so the
// encoder never meets a short write.
ssize_t Append(void* context, ipp_uchar_t* buffer, size_t bytes) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
  return static_cast<ssize_t>(bytes);
}

struct Reader {
  std::string_view data;
};

// Input callback of ippReadIO. Each call copies from the front of the view and shortens it; once
// the view is empty it returns 0, so a truncated message ends there and does not wait for more.
ssize_t Take(void* context, ipp_uchar_t* buffer, size_t bytes) {
  std::string_view& data = static_cast<Reader*>(context)->data;
  const size_t n = std::min(bytes, data.size());
  std::memcpy(buffer, data.data(), n);
  data.remove_prefix(n);
  return static_cast<ssize_t>(n);
}

}  // namespace

CupsLink::~CupsLink() { Close(); }

// Connect runs this before each new connection. The addresses and the authorization are kept, so a
// reconnect needs neither a new lookup nor a new login.
void CupsLink::Close() {
  if (http_ != nullptr) httpClose(http_);
  http_ = nullptr;
  reusable_ = false;
}

// 1 tells libcups to go on waiting, 0 to give up the operation, which then fails in AskOnce like a
// broken connection.
int CupsLink::OnSlice(http_t*, void* context) {
  CupsLink& link = *static_cast<CupsLink*>(context);
  return link.WaitOn(link.http_ != nullptr ? httpGetFd(link.http_) : -1, link.events_) ? 1 : 0;
}

// Both flags stay set until the next Connect, so after a stop or a timeout further waits fail at
// once and the libcups call under way unwinds quickly.
bool CupsLink::WaitOn(int fd, short events) {
  if (stopped_ || timedOut_) return false;
  if (wait_.Now() >= deadline_) {
    timedOut_ = true;
    return false;
  }
  if (!wait_.Wait(fd, events, deadline_)) {
    stopped_ = true;
    return false;
  }
  return true;
}

// libcups reports an expired deadline as an ordinary failure. The flag tells them apart: Fail(25)
// after the deadline records 24.
int CupsLink::Fail(int error) {
  error_ = timedOut_ ? 24 : error;
  return error_;
}

int CupsLink::FindServer(const char* server, int port) {
  http_addrlist_t address{};
  if (server[0] == '/') {  // the local socket
    // The path must leave room for its terminating null: with a sun_path of 108 bytes, 107
    // characters fit and 108 are refused.
    if (std::strlen(server) >= sizeof address.addr.un.sun_path) return Fail(68);
    address.addr.un.sun_family = AF_LOCAL;
    std::strcpy(address.addr.un.sun_path, server);
    addresses_.push_back(address);
    return 0;
  }
  std::string host = server;
  // A bracketed IPv6 literal such as "[::1]" is looked up as "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  NameLookup lookup(host, port);
  while (!lookup.Done()) {
    if (!WaitOn(lookup.Descriptor(), POLLIN)) {
      // A stop is no error, so this returns 0 with the address list still empty; Connect has to
      // check stopped_ before it uses the list.
      if (stopped_) return 0;
      reason_ = "name server silent: " + host;
      return Fail(24);
    }
  }
  if (lookup.Error() != 0) {
    reason_ = lookup.Reason() + ": " + host;
    return Fail(lookup.Error());
  }
  for (const addrinfo* a = lookup.Addresses(); a != nullptr; a = a->ai_next) {
    if (a->ai_addrlen > sizeof address.addr) continue;
    address = {};
    std::memcpy(&address.addr, a->ai_addr, a->ai_addrlen);
    addresses_.push_back(address);
  }
  return addresses_.empty() ? Fail(68) : 0;
}

int CupsLink::Connect(int64_t deadline) {
  Close();
  deadline_ = deadline;
  stopped_ = timedOut_ = false;
  error_ = 0;
  reason_.clear();
  const char* server = cupsServer();
  const int port = ippPort();
  // A failed or stopped lookup leaves the list empty, so the next Connect tries it again.
  if (addresses_.empty() && FindServer(server, port) != 0) return error_;
  if (stopped_) return 0;
  // The first address that takes a connection, found without blocking: libcups's own connect
  // would not watch the keyboard while a host that drops the request keeps it waiting.
  http_addrlist_t* reached = nullptr;
  for (auto a = addresses_.begin(); a != addresses_.end() && reached == nullptr; ++a) {
    const int fd =
        ::socket(httpAddrFamily(&a->addr), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    bool connected =
        ::connect(fd, &a->addr.addr, static_cast<socklen_t>(httpAddrLength(&a->addr))) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EAGAIN)) {
      while (!Ready(fd, POLLOUT) && WaitOn(fd, POLLOUT)) {
      }
      // A refused connection also makes the socket writable, so only SO_ERROR tells whether it was
      // made.
      connected = !stopped_ && !timedOut_ && SocketError(fd) == 0;
    }
    ::close(fd);
    // Only the address is carried on: the probing socket is closed already, and libcups opens its
    // own.
    if (connected) reached = &*a;
    if (stopped_ || timedOut_) break;
  }
  if (reached != nullptr) {
    // libcups gets at least 100 ms, even when the probe has used up nearly all the time: 30 ms
    // left becomes 100.
    const int64_t left = std::max<int64_t>(deadline_ - wait_.Now(), 100);
    http_ = httpConnect2(server, port, reached, AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(left), nullptr);
  }
  if (stopped_) return 0;
  if (http_ == nullptr) return Fail(68);
  // The callback keeps a pointer to this object, which must therefore stay where it is while the
  // connection is open.
  httpSetTimeout(http_, kSliceSeconds, OnSlice, this);
  reusable_ = true;
  return 0;
}

// Needs an open connection. A 401 answer sets `unauthorized` and returns nullptr without recording
// an error; the other nullptr returns go through Fail first.
IppMessage CupsLink::AskOnce(const std::string& body, const char* resource, int64_t deadline,
                             bool& unauthorized) {
  deadline_ = deadline;
  // A kept connection still holds the fields of the previous request.
  httpClearFields(http_);
  httpSetField(http_, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
  if (!authorization_.empty()) {
    // libcups sends the connection's own credentials as the Authorization field.
    const size_t space = authorization_.find(' ');
    const std::string scheme = authorization_.substr(0, space);
    // "Basic abc" gives the scheme "Basic" and the data "abc"; a value without a space is all
    // scheme, and its data is passed as nullptr.
    const std::string data = space == std::string::npos ? "" : authorization_.substr(space + 1);
    httpSetAuthString(http_, scheme.c_str(), data.empty() ? nullptr : data.c_str());
    httpSetField(http_, HTTP_FIELD_AUTHORIZATION, httpGetAuthString(http_));
  }
  httpSetLength(http_, body.size());
  // OnSlice reads events_ while libcups is inside a call, so it must be set before the sending
  // starts and changed before the answer is awaited. Waiting for POLLOUT during the reading would
  // return at once and spin.
  events_ = POLLOUT;
  if (httpPost(http_, resource) != 0) {
    Fail(25);
    return nullptr;
  }
  for (size_t done = 0; done < body.size();) {
    const ssize_t n = httpWrite2(http_, body.data() + done, body.size() - done);
    if (n <= 0) {
      Fail(25);
      return nullptr;
    }
    done += static_cast<size_t>(n);
  }
  // libcups buffers what is written; an unflushed tail would leave the server waiting for the rest
  // of the body.
  if (httpFlushWrite(http_) < 0) {
    Fail(25);
    return nullptr;
  }
  events_ = POLLIN;
  http_status_t status;
  // 100 Continue is only an interim status; the final one follows it.
  do {
    status = httpUpdate(http_);
  } while (status == HTTP_STATUS_CONTINUE);
  if (status == HTTP_STATUS_ERROR) {
    Fail(25);
    return nullptr;
  }
  const char* connection = httpGetField(http_, HTTP_FIELD_CONNECTION);
  reusable_ = connection == nullptr || ::strcasecmp(connection, "close") != 0;
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = httpRead2(http_, buffer, sizeof buffer)) > 0)
    answer.append(buffer, static_cast<size_t>(n));
  // A read that returns 0 does not prove the answer complete: bytes still owed by its stated
  // length mean it was cut short.
  if (stopped_ || timedOut_ || n < 0 || httpGetRemaining(http_) > 0) {
    Fail(25);
    return nullptr;
  }
  if (status == HTTP_STATUS_UNAUTHORIZED) {
    unauthorized = true;
    return nullptr;
  }
  if (status != HTTP_STATUS_OK) {
    Fail(25);
    return nullptr;
  }
  IppMessage response(ippNew());
  Reader reader{answer};
  // IPP_STATE_DATA is reached only after the end of the attributes, so a truncated or foreign
  // answer fails here.
  if (ippReadIO(&reader, Take, 1, nullptr, response.get()) != IPP_STATE_DATA) {
    Fail(25);
    return nullptr;
  }
  return response;
}

IppMessage CupsLink::Ask(ipp_t* request, const char* resource, std::string_view document,
                         int64_t deadline) {
  error_ = 0;
  if (http_ == nullptr || !reusable_) {
    if (Connect(deadline) != 0 || stopped_) return nullptr;
  }
  std::string body;
  // The request is encoded once into memory, so the same body can be sent again after
  // authentication.
  if (ippWriteIO(&body, Append, 1, nullptr, request) != IPP_STATE_DATA) {
    Fail(25);
    return nullptr;
  }
  body.append(document);
  bool unauthorized = false;
  IppMessage answer = AskOnce(body, resource, deadline, unauthorized);
  if (!unauthorized) return answer;
  // The server wants to know who asks. libcups finds the credentials that need no password
  // (the peer's user on the local socket, the local certificate); a password cannot be asked
  // for on the full screen, so a queue that wants one refuses.
  if (cupsDoAuthentication(http_, "POST", resource) != 0) {
    Fail(25);
    return nullptr;
  }
  // Copied before Connect closes the connection that owns the string. AskOnce then sets it on the
  // new connection, and on later ones too.
  const char* authorization = httpGetAuthString(http_);
  authorization_ = authorization == nullptr ? "" : authorization;
  // After a refusal libcups would connect again by itself, without the bound: connect anew.
  if (Connect(deadline) != 0 || stopped_) return nullptr;
  answer = AskOnce(body, resource, deadline, unauthorized);
  if (unauthorized) Fail(25);
  return answer;
}

}  // namespace sw7240
#endif
