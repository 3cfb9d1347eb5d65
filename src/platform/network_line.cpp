// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/network_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/descriptor_line.h"
#include "platform/name_lookup.h"
#include "platform/telnet.h"

namespace sw7240 {

namespace {

// Opens a TCP connection to a serial server and serves it as a clone line. OpenNetworkLine looks
// the host up, tries its addresses in order until one connects, then wraps the socket in a
// NetworkLine and has it negotiate. These steps share one deadline, fixed at the start, and a stop
// on the wake descriptor ends them. On a Telnet line Encode escapes outgoing data, while Decode
// separates incoming data from commands and sends the codec's replies; a raw line passes bytes
// through as they are. Negotiate must succeed before the line is handed out.
class NetworkLine final : public DescriptorLine {
 public:
  NetworkLine(int fd, int speed, bool telnet)
      : DescriptorLine(fd, speed), telnet_(telnet), codec_(telnet, speed) {}

  // Sends the Telnet start and waits for every com-port setting to be confirmed. Stops early
  // on a stop asked for (kWoken) or a server that refuses (kFailed, with the reason).
  LineResult Negotiate(int64_t deadline, int wakeFd) {
    // A raw TCP line has nothing to agree on and counts as settled at once.
    if (!telnet_) return {};
    if (const LineResult sent = SendRaw(codec_.Start(), Left(deadline));
        sent.status != LineStatus::kOk) {
      return sent;
    }
    // Tells Decode to end the receive below as soon as the codec has settled or found a problem.
    negotiating_ = true;
    for (;;) {
      // What comes before the settings are confirmed and the buffers purged is stale.
      std::string stale;
      const LineResult got = Receive(stale, kAll, kAll, Left(deadline), wakeFd);
      // The codec is asked before the status is read, because kWoken has two sources: Decode
      // reporting that the codec is finished, and the wake descriptor. Testing the status first
      // would take a confirmed negotiation for a stop.
      if (!codec_.Problem().empty()) return {LineStatus::kFailed, 57, codec_.Problem()};
      if (codec_.Settled()) break;
      // The deadline is tested as well as the status, so a server that keeps sending other data
      // cannot hold the loop past it.
      if (got.status == LineStatus::kTimedOut || Left(deadline) <= 0) {
        return {LineStatus::kTimedOut, 24, "the server did not confirm its serial settings"};
      }
      if (got.status != LineStatus::kOk) return got;  // a stop, or the server went
    }
    negotiating_ = false;
    return {};
  }

 protected:
  LineResult Decode(std::string_view raw, std::string& data) override {
    if (!telnet_) return DescriptorLine::Decode(raw, data);
    std::string reply;
    codec_.Feed(raw, data, reply);
    if (!reply.empty()) {
      // Replies go out before the check below, so the server gets its answer even when the same
      // bytes complete the negotiation.
      if (const LineResult sent = SendRaw(reply, 1000); sent.status != LineStatus::kOk) return sent;
    }
    // The negotiation waits for this, not for bytes of the line.
    if (negotiating_ && (codec_.Settled() || !codec_.Problem().empty())) {
      return LineResultOf(LineStatus::kWoken);
    }
    return {};
  }
  std::string Encode(std::string_view data) override {
    return telnet_ ? TelnetCodec::Escape(data) : std::string(data);
  }
  ssize_t WriteRaw(const char* data, size_t size) override {
    // MSG_NOSIGNAL turns a write to a dropped connection into EPIPE, which ErrorOf reports as
    // closed; without it SIGPIPE would by default end the program.
    return send(Descriptor(), data, size, MSG_NOSIGNAL);
  }
  LineResult ErrorOf(int errnoValue) override {
    if (errnoValue == ECONNRESET || errnoValue == EPIPE) {
      return {LineStatus::kClosed, 57, "the server dropped the connection"};
    }
    return {LineStatus::kFailed, 57, std::strerror(errnoValue)};
  }
  LineResult EndOfLine() override {
    return {LineStatus::kClosed, 57, "the server closed the connection"};
  }

 private:
  // Far more than a negotiation brings (1048576 bytes), so the receive in Negotiate ends for
  // another reason than its byte count.
  static constexpr size_t kAll = 1 << 20;
  static int Left(int64_t deadline) {
    const int64_t left = deadline - MonotonicMicros();
    // Rounded up to whole milliseconds: 1500 microseconds left give 2, and 1 gives 1. Rounding
    // down would give 0 before the deadline and make the caller spin through its last fraction of
    // a millisecond.
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
  }

  const bool telnet_;
  TelnetCodec codec_;
  bool negotiating_ = false;
};

std::string Endpoint(const PortName& name) {
  return name.HostText() + " port " + std::to_string(name.port);
}

std::string Seconds(int ms) {
  // 5000 reads "5 s", while 1500 stays "1500 ms" so that nothing is rounded away.
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

LineOpen Failure(const PortName& name, int error, const std::string& reason) {
  LineOpen open;
  open.error = error;
  open.reason = name.text + ": " + reason;
  return open;
}

LineOpen Stopped(const PortName& name) {
  LineOpen open = Failure(name, 1, "stopped while connecting");
  open.stopped = true;
  return open;
}

// Waits for one descriptor to be ready, a stop or the deadline: 1 ready, 0 time-out, -1 stop.
int WaitFor(int fd, short events, int wakeFd, int64_t deadline) {
  for (;;) {
    // Worked out afresh on each pass, so signals that interrupt poll do not lengthen the wait.
    const int64_t left = deadline - MonotonicMicros();
    if (left <= 0) return 0;
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const int n = poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>((left + 999) / 1000));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;  // the next call on fd tells what is wrong
    // Looked at first, so a stop wins when the descriptor is ready too.
    if (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) return -1;
    // Any event counts, not just the one asked for: a connection that failed shows up as an error
    // or hang-up, and the caller then reads the cause from the socket.
    if (fds[0].revents != 0) return 1;
  }
}

}  // namespace

LineOpen OpenNetworkLine(const PortName& name, int speed, int wakeFd, int timeoutMs) {
  // Widened to 64 bits before the multiplication, which would overflow an int from about 2.1
  // million milliseconds on.
  const int64_t deadline = MonotonicMicros() + int64_t{timeoutMs} * 1000;
  NameLookup lookup(name.host, name.port);
  while (!lookup.Done()) {
    const int ready = WaitFor(lookup.Descriptor(), POLLIN, wakeFd, deadline);
    if (ready < 0) return Stopped(name);
    if (ready == 0) {
      return Failure(name, 24,
                     "cannot find the host " + name.host +
                         ": no answer from the name server within " + Seconds(timeoutMs) +
                         " (time-out)");
    }
  }
  if (lookup.Error() != 0) {
    return Failure(name, lookup.Error(),
                   "cannot find the host " + name.host + ": " + lookup.Reason());
  }

  // Each failed address overwrites this, so the message at the end tells of the last one tried.
  int lastError = 0;
  for (const addrinfo* a = lookup.Addresses(); a != nullptr; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int ready = 1;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      // The socket does not block, so EINPROGRESS is the usual answer and means the connection is
      // still being made.
      if (errno != EINPROGRESS) {
        lastError = errno;
        close(fd);
        continue;
      }
      ready = WaitFor(fd, POLLOUT, wakeFd, deadline);
      int error = 0;
      socklen_t length = sizeof error;
      // A writable socket only says that the attempt is over; SO_ERROR says whether it succeeded.
      if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0) {
        lastError = error;
        close(fd);
        continue;
      }
    }
    if (ready < 0) {
      close(fd);
      return Stopped(name);
    }
    if (ready == 0) {
      close(fd);
      lastError = ETIMEDOUT;
      // The deadline is common to all addresses, so none is left for the next one.
      break;
    }
    // A frame goes out as one segment at once, not after Nagle's wait for an acknowledgement.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto line = std::make_unique<NetworkLine>(fd, speed, name.kind == PortName::kRfc2217);
    const LineResult settled = line->Negotiate(deadline, wakeFd);
    // The line holds the socket from here on, so these returns do not close fd themselves. Once a
    // server has been reached, a failed negotiation ends the open without trying further
    // addresses.
    if (settled.status == LineStatus::kWoken) return Stopped(name);
    if (settled.status == LineStatus::kTimedOut) {
      return Failure(name, 24,
                     "connected to " + Endpoint(name) + ", but " + settled.reason + " within " +
                         Seconds(timeoutMs) + " (time-out)");
    }
    if (settled.status != LineStatus::kOk) {
      return Failure(name, settled.error, Endpoint(name) + ": " + settled.reason);
    }
    LineOpen open;
    open.line = std::move(line);
    return open;
  }
  const std::string where = "cannot connect to " + Endpoint(name) + ": ";
  switch (lastError) {
    case ECONNREFUSED:
      return Failure(name, 68, where + "connection refused");
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
      return Failure(name, 68, where + "unreachable (" + std::strerror(lastError) + ")");
    case ETIMEDOUT:
      return Failure(name, 24, where + "no answer within " + Seconds(timeoutMs) + " (time-out)");
    default:
      // lastError is still 0 only when there was no address to try; it is then reported as an
      // unreachable host.
      return Failure(name, 57, where + std::strerror(lastError == 0 ? EHOSTUNREACH : lastError));
  }
}

}  // namespace sw7240
