// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/hex.h"
#include "platform/descriptor_line.h"

namespace sw7240 {

namespace {

// Puts a recording line in front of another one and writes what passes to a text file. Traced
// forwards Send and Receive to the line it wraps, passes the results back unchanged and hands
// bytes and outcomes to LineTrace. There Bytes and Note both end in Write, which stamps the time
// and holds the mutex while a line goes out, so several lines can share one trace. The trace is
// held by reference and must outlive each line made by TracedLine, since even the destructor of
// Traced writes to it.
const char* StatusText(LineStatus status) {
  switch (status) {
    case LineStatus::kOk:
      return "ok";
    case LineStatus::kTimedOut:
      return "timed out";
    case LineStatus::kWoken:
      return "woken (a stop was asked for)";
    case LineStatus::kClosed:
      return "closed";
    case LineStatus::kFailed:
      return "failed";
  }
  return "";
}

class Traced final : public Line {
 public:
  Traced(std::unique_ptr<Line> line, LineTrace& trace, std::string port)
      : line_(std::move(line)), trace_(trace), port_(std::move(port)) {
    trace_.Note(port_, "opened");
  }
  // Runs before line_ is destroyed, so this note comes ahead of whatever closing the wrapped line
  // does.
  ~Traced() override { trace_.Note(port_, "closed by the program"); }

  LineResult Send(std::string_view bytes, int timeoutMs) override {
    // Noted before the wrapped line sends, so the trace shows what was attempted even when the
    // send fails or hangs; the outcome follows as a note of its own.
    trace_.Bytes(port_, '>', bytes);
    const LineResult result = line_->Send(bytes, timeoutMs);
    Tell("sending", result);
    return result;
  }
  LineResult Receive(std::string& out, size_t want, size_t max, int timeoutMs,
                     int wakeFd) override {
    // The caller's buffer may already hold bytes from earlier calls; only what lies beyond this
    // size came in now.
    const size_t before = out.size();
    const LineResult result = line_->Receive(out, want, max, timeoutMs, wakeFd);
    // Bytes are recorded whatever the status, because a receive that timed out or lost the far end
    // may still have appended some.
    if (out.size() > before) trace_.Bytes(port_, '<', std::string_view(out).substr(before));
    // With want 10, a timeout of 200 and 4 bytes appended, the note reads "no more within 200 ms
    // (4 of 10 bytes waited for)".
    if (result.status == LineStatus::kTimedOut && want > 0) {
      trace_.Note(port_, "no more within " + std::to_string(timeoutMs) + " ms (" +
                             std::to_string(out.size() - before) + " of " + std::to_string(want) +
                             " bytes waited for)");
    } else {
      Tell("receiving", result);
    }
    return result;
  }

 private:
  void Tell(const char* what, const LineResult& result) {
    // Success and a stop leave no note; the bytes themselves already show a good transfer.
    if (result.status == LineStatus::kOk || result.status == LineStatus::kWoken) return;
    std::string text = std::string(what) + ": " + StatusText(result.status);
    if (!result.reason.empty()) text += ": " + result.reason;
    trace_.Note(port_, text);
  }

  std::unique_ptr<Line> line_;
  LineTrace& trace_;
  const std::string port_;
};

}  // namespace

std::unique_ptr<LineTrace> LineTrace::Open(const std::string& path, std::string& problem) {
  // O_NOCTTY keeps a path that names a terminal from becoming the program's controlling terminal,
  // and O_CLOEXEC keeps the descriptor out of programs it starts.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    problem = path + ": " + std::strerror(errno);
    return nullptr;
  }
  // From here the object owns fd, so the early return below closes it through the destructor. The
  // private constructor is out of reach of make_unique, hence the plain new.
  std::unique_ptr<LineTrace> trace(new LineTrace(fd));
  const time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  char when[64];
  strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
  const std::string head = std::string("sw7240 line trace, started ") + when +
                           "; times in seconds since then, > to the radio, < from it\n";
  if (write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) {
    problem = path + ": " + std::strerror(errno);
    return nullptr;
  }
  return trace;
}

LineTrace::LineTrace(int fd) : fd_(fd), startMicros_(MonotonicMicros()) {}

LineTrace::~LineTrace() { close(fd_); }

void LineTrace::Bytes(const std::string& port, char direction, std::string_view bytes) {
  if (bytes.empty()) return;
  const std::string hex = HexEncode(bytes);
  std::string text(1, direction);
  // Two hex digits make one byte, so the bytes FE FD sent to the radio become "> FE FD".
  for (size_t at = 0; at < hex.size(); at += 2) {
    text += ' ';
    text.append(hex, at, 2);
  }
  Write(port, text);
}

void LineTrace::Note(const std::string& port, std::string_view text) {
  Write(port, "# " + std::string(text));
}

void LineTrace::Write(const std::string& port, std::string_view text) {
  // Elapsed time comes from the monotonic clock, so setting the system clock does not disturb it.
  // It is taken before the lock: a thread that had to wait writes the earlier time.
  const long long micros = MonotonicMicros() - startMicros_;
  char time[32];
  // The fraction is padded to six digits: 1020403 microseconds print as "1.020403", where an
  // unpadded remainder would read "1.20403".
  std::snprintf(time, sizeof time, "%lld.%06lld ", micros / 1'000'000, micros % 1'000'000);
  std::string line = time + port + " " + std::string(text) + "\n";
  std::lock_guard lock(mutex_);
  // One write per line, so the lines of several radios never mix; a full disk loses trace
  // lines, never the transfer.
  std::string_view rest(line);
  while (!rest.empty()) {
    const ssize_t n = write(fd_, rest.data(), rest.size());
    // A signal that interrupts the write costs nothing: the same remainder is tried again, still
    // under the lock.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

std::unique_ptr<Line> TracedLine(std::unique_ptr<Line> line, LineTrace& trace, std::string port) {
  return std::make_unique<Traced>(std::move(line), trace, std::move(port));
}

}  // namespace sw7240
