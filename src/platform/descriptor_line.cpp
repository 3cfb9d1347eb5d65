// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/descriptor_line.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace sw7240 {

namespace {

// Sleeps until `micros` passed or `wakeFd` is readable; true when woken.
bool SleepOrWake(int wakeFd, int64_t micros) {
  // With a negative wakeFd the count is 0 and this is a plain sleep. A signal may end it early
  // with false; Receive then simply looks at the line again.
  pollfd wake{wakeFd, POLLIN, 0};
  // ppoll takes nanoseconds, where poll would round to milliseconds: 1,500,000 micros become 1 s
  // and 500,000,000 ns.
  const timespec time{static_cast<time_t>(micros / 1'000'000),
                      static_cast<long>(micros % 1'000'000 * 1000)};
  const int n = ppoll(&wake, wakeFd >= 0 ? 1 : 0, &time, nullptr);
  return n > 0 && (wake.revents & POLLIN) != 0;
}

}  // namespace

// Setting the system's clock does not move this one, so a deadline keeps its length.
int64_t MonotonicMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

// Ten bits a byte times a million: 9600 baud gives 1041 micros. A speed of 0 or less counts as 1,
// which avoids a division by zero.
DescriptorLine::DescriptorLine(int fd, int speed)
    : fd_(fd), byteMicros_(10'000'000 / std::max(speed, 1)) {}

DescriptorLine::~DescriptorLine() { close(fd_); }

// Appends to `data`, which already holds the bytes received earlier; ReadWaiting measures the
// growth to count them.
LineResult DescriptorLine::Decode(std::string_view raw, std::string& data) {
  data.append(raw);
  return {};
}

std::string DescriptorLine::Encode(std::string_view data) { return std::string(data); }

ssize_t DescriptorLine::WriteRaw(const char* data, size_t size) { return write(fd_, data, size); }

LineResult DescriptorLine::ErrorOf(int errnoValue) {
  return {LineStatus::kFailed, 57, std::strerror(errnoValue)};
}

LineResult DescriptorLine::EndOfLine() { return {LineStatus::kClosed, 57, "the line went away"}; }

LineResult DescriptorLine::Send(std::string_view bytes, int timeoutMs) {
  return SendRaw(Encode(bytes), timeoutMs);
}

// One deadline covers the whole of `raw`; partial writes do not extend it. The first write is
// tried even with a timeout of 0.
LineResult DescriptorLine::SendRaw(std::string_view raw, int timeoutMs) {
  const int64_t deadline = MonotonicMicros() + int64_t{std::max(timeoutMs, 0)} * 1000;
  while (!raw.empty()) {
    const ssize_t n = WriteRaw(raw.data(), raw.size());
    if (n > 0) {
      raw.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return ErrorOf(errno);
    const int64_t left = deadline - MonotonicMicros();
    if (left <= 0) return {LineStatus::kTimedOut, 24, "the line takes no more bytes"};
    pollfd room{fd_, POLLOUT, 0};
    // Rounded up to whole milliseconds: 400 micros left wait 1 ms, where rounding down would give
    // 0 and spin until the deadline.
    if (poll(&room, 1, static_cast<int>((left + 999) / 1000)) < 0 && errno != EINTR) {
      return ErrorOf(errno);
    }
  }
  return {};
}

// Reads until the descriptor has nothing more or `max` is reached. `taken` counts decoded bytes,
// not raw ones, so commands that Decode removes do not use up the caller's limit.
LineResult DescriptorLine::ReadWaiting(std::string& out, size_t max, size_t& taken) {
  taken = 0;
  char chunk[1024];
  while (taken < max) {
    const ssize_t n = read(fd_, chunk, std::min(sizeof chunk, max - taken));
    if (n > 0) {
      const size_t before = out.size();
      LineResult decoded = Decode(std::string_view(chunk, static_cast<size_t>(n)), out);
      // Counted before the status is checked, so bytes decoded ahead of a failure are still
      // reported.
      taken += out.size() - before;
      if (decoded.status != LineStatus::kOk) return decoded;
      continue;
    }
    if (n == 0) return EndOfLine();
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return ErrorOf(errno);
  }
  return {};
}

// Appends to `out` and returns as soon as `want` bytes came, possibly with more, up to `max`. What
// arrived before a timeout, a wake or a failure stays in `out`.
LineResult DescriptorLine::Receive(std::string& out, size_t want, size_t max, int timeoutMs,
                                   int wakeFd) {
  const int64_t deadline = MonotonicMicros() + int64_t{std::max(timeoutMs, 0)} * 1000;
  size_t got = 0;
  for (;;) {
    size_t taken = 0;
    const LineResult read = ReadWaiting(out, max - got, taken);
    got += taken;
    if (read.status != LineStatus::kOk) return read;
    if (got >= want || got >= max) return {};
    const int64_t left = deadline - MonotonicMicros();
    if (left <= 0) return LineResultOf(LineStatus::kTimedOut);
    if (taken > 0) {
      // Bytes are on their way: the rest takes its time on the wire; sleep for all of it.
      const int64_t owed = static_cast<int64_t>(want - got) * byteMicros_;
      // At 9600 baud, with 1 of 20 bytes there, 19 * 1041 = 19,779 micros are slept, but never
      // past the deadline. If nothing has come by then, the next round falls through to poll.
      if (SleepOrWake(wakeFd, std::min(owed, left))) return LineResultOf(LineStatus::kWoken);
      continue;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>((left + 999) / 1000));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorOf(errno);
    }
    // A wake goes before input that is ready at the same time; that input stays unread on the
    // descriptor.
    if (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) return LineResultOf(LineStatus::kWoken);
    if ((fds[0].revents & POLLNVAL) != 0) return ErrorOf(EBADF);
    // A hang-up with input still pending is not the end yet: the loop reads that input first.
    if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0) {
      // Nothing left to read and never will be; a read tells how it ended.
      size_t last = 0;
      const LineResult end = ReadWaiting(out, max - got, last);
      got += last;
      if (end.status != LineStatus::kOk) return end;
      // Without this the loop would spin, since poll returns at once on a line that was hung up.
      if (last == 0) return EndOfLine();
    }
  }
}

}  // namespace sw7240
