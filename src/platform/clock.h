// SPDX-License-Identifier: GPL-3.0-or-later
// Clocks: the time of day (as DOS TIMER) and a monotonic clock for time-outs.
#pragma once

#include <cstdint>

namespace sw7240 {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with a fractional part.
  virtual double TimeOfDaySeconds() = 0;
  // Milliseconds on a clock that never goes back.
  virtual int64_t MonotonicMilliseconds() = 0;
  // Sleeps in the kernel for the given time.
  virtual void SleepMilliseconds(int64_t ms) = 0;
  // Seconds since 1970-01-01 00:00 UTC: when something was kept, whatever the time zone.
  virtual int64_t UnixSeconds() = 0;
};

class SystemClock final : public Clock {
 public:
  double TimeOfDaySeconds() override;
  int64_t MonotonicMilliseconds() override;
  void SleepMilliseconds(int64_t ms) override;
  int64_t UnixSeconds() override;

 private:
  int64_t lastSecond_ = -1;  // the Unix second last turned into local time, and its time of day
  double lastSecondOfDay_ = 0;
};

}  // namespace sw7240
