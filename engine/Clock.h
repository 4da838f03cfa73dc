// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace sortilex {

/// The reseed clock: time of day in seconds since midnight, with its fraction.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual float secondsSinceMidnight() = 0;
};

/// The system's local time of day. The offset of local time from UTC is looked up once and kept
/// for as long as it is known to hold, so a reading (one per reseed, one per block) costs no
/// time-zone conversion; the time of day past midnight follows from it by arithmetic.
class SystemClock : public Clock {
 public:
  /// Where the time comes from: microseconds since the epoch, and the local time of day in
  /// whole seconds at a given second since the epoch. The default is the system's.
  struct TimeSource {
    std::function<int64_t()> nowMicros;
    std::function<int32_t(int64_t)> localSecondsOfDay;
  };
  /// How long a looked-up offset is kept at most before it is looked up again.
  static constexpr int64_t kOffsetWindowSeconds = 3600;

  SystemClock();
  explicit SystemClock(TimeSource source);
  float secondsSinceMidnight() override;

 private:
  void lookUpOffset(int64_t now);

  TimeSource m_source;
  int64_t m_windowStart = 0;  // seconds since the epoch; the window is [start, end)
  int64_t m_windowEnd = 0;
  int64_t m_offset = 0;        // local time of day minus UTC time of day, 0 to 86399 seconds
  bool m_offsetHolds = false;  // false: the offset changes within the window, so convert each time
};

/// A deterministic reading for reproducible streams: a fixed value every time.
class FixedClock : public Clock {
 public:
  explicit FixedClock(float reading = 0.0f) : m_reading(reading) {}
  float secondsSinceMidnight() override { return m_reading; }

 private:
  float m_reading;
};

}  // namespace sortilex
