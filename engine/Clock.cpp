// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Clock.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace sortilex {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMicrosPerSecond = 1000000;

int64_t floorMod(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return r < 0 ? r + b : r;
}

SystemClock::TimeSource systemTime() {
  return {[] {
            using namespace std::chrono;
            return static_cast<int64_t>(
                duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
          },
          [](int64_t seconds) {
            const auto t = static_cast<std::time_t>(seconds);
            std::tm local{};
            localtime_r(&t, &local);
            return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
          }};
}

}  // namespace

SystemClock::SystemClock() : SystemClock(systemTime()) {}

SystemClock::SystemClock(TimeSource source) : m_source(std::move(source)) {}

float SystemClock::secondsSinceMidnight() {
  const int64_t micros = m_source.nowMicros();
  const int64_t fraction = floorMod(micros, kMicrosPerSecond);
  const int64_t now = (micros - fraction) / kMicrosPerSecond;
  // A reading outside the window (later, or earlier after the clock was set back) looks the
  // offset up again.
  if (now < m_windowStart || now >= m_windowEnd) lookUpOffset(now);
  const int64_t ofDay =
      m_offsetHolds ? floorMod(now + m_offset, kSecondsPerDay) : m_source.localSecondsOfDay(now);
  return static_cast<float>(static_cast<double>(ofDay) + static_cast<double>(fraction) / 1e6);
}

void SystemClock::lookUpOffset(int64_t now) {
  m_offset = floorMod(m_source.localSecondsOfDay(now) - now, kSecondsPerDay);
  m_windowStart = now;
  m_windowEnd = now + kOffsetWindowSeconds;
  // Offsets change (daylight saving time, a leap second in a zone that counts them) at most
  // once in an hour: the same offset at both ends of the window holds all through it. Where it
  // differs, each reading in the window converts itself, as the change may fall anywhere.
  m_offsetHolds =
      m_source.localSecondsOfDay(m_windowEnd) == floorMod(m_windowEnd + m_offset, kSecondsPerDay);
}

}  // namespace sortilex
