// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace sw7240 {

double SystemClock::TimeOfDaySeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The local time once per second: the start-up's delay-loop sample reads the clock thousands
  // of times, and the time-zone conversion is most of each reading.
  if (now.tv_sec != lastSecond_) {
    std::tm local{};
    const time_t secs = now.tv_sec;
    localtime_r(&secs, &local);
    lastSecond_ = now.tv_sec;
    lastSecondOfDay_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  }
  return lastSecondOfDay_ + static_cast<double>(now.tv_nsec) / 1e9;
}

int64_t SystemClock::MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SystemClock::SleepMilliseconds(int64_t ms) {
  if (ms <= 0) return;
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
  // An interrupted nanosleep stores the time left in req, so the next call sleeps only the rest.
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

int64_t SystemClock::UnixSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

}  // namespace sw7240
