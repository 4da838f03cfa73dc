// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace sortilex {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kMicros = 1000000;

constexpr int64_t floorMod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

// A zone one hour ahead of UTC, two hours ahead between the spring and the autumn change, and
// one second further ahead from a leap second on; it counts how often it converts.
struct FakeZone {
  static constexpr int64_t kMidnight = 1800000000 - floorMod(1800000000 + 3600, kDay) + kDay;
  static constexpr int64_t kSpring = kMidnight + 5 * kDay + 3600;       // 02:00 local becomes 03:00
  static constexpr int64_t kAutumn = kMidnight + 9 * kDay + 3600 + 60;  // back at 02:01 local
  static constexpr int64_t kLeap = kMidnight + 12 * kDay + 12345;

  int64_t offset(int64_t t) const {
    int64_t o = t >= kSpring && t < kAutumn ? 7200 : 3600;
    return t >= kLeap ? o + 1 : o;
  }
  int32_t secondsOfDay(int64_t t) {
    ++conversions;
    return static_cast<int32_t>(floorMod(t + offset(t), kDay));
  }
  float expected(int64_t micros) const {
    const int64_t fraction = floorMod(micros, kMicros);
    const int64_t t = (micros - fraction) / kMicros;
    return static_cast<float>(static_cast<double>(floorMod(t + offset(t), kDay)) +
                              static_cast<double>(fraction) / 1e6);
  }

  int64_t nowMicros = 0;
  int conversions = 0;
};

SystemClock clockOn(FakeZone& zone) {
  return SystemClock(
      {[&zone] { return zone.nowMicros; }, [&zone](int64_t t) { return zone.secondsOfDay(t); }});
}

// Every reading equals the local time of day at that moment, across local midnight, both
// changes of the offset, a leap second, and a clock set back.
TEST(SystemClock, ReadingsFollowLocalTimeAcrossMidnightAndOffsetChanges) {
  FakeZone zone;
  SystemClock clock = clockOn(zone);
  struct Stretch {
    const char* name;
    int64_t from;  // seconds since the epoch
    int64_t seconds;
    int64_t stepMicros;
  };
  const Stretch stretches[] = {
      {"local midnight", FakeZone::kMidnight - 600, 1200, 1700123},
      {"spring change", FakeZone::kSpring - 4000, 8000, 999999},
      {"autumn change", FakeZone::kAutumn - 3599, 7200, 1000000},
      {"leap second", FakeZone::kLeap - 1800, 3600, 777777},
      {"clock set back", FakeZone::kAutumn - 7200, 600, 3000001},
  };
  for (const Stretch& s : stretches) {
    SCOPED_TRACE(s.name);
    for (int64_t m = s.from * kMicros; m < (s.from + s.seconds) * kMicros; m += s.stepMicros) {
      zone.nowMicros = m;
      ASSERT_EQ(clock.secondsSinceMidnight(), zone.expected(m)) << "at " << m << " us";
    }
  }
}

TEST(SystemClock, LooksTheOffsetUpOncePerWindow) {
  FakeZone zone;
  SystemClock clock = clockOn(zone);
  // Ten thousand reseeds within a minute: one look-up, which checks the window's end as well.
  zone.nowMicros = (FakeZone::kMidnight + 100) * kMicros;
  for (int i = 0; i < 10000; ++i) {
    zone.nowMicros += 6000;
    clock.secondsSinceMidnight();
  }
  EXPECT_EQ(zone.conversions, 2);
  // An hour later the offset is looked up again.
  zone.nowMicros += SystemClock::kOffsetWindowSeconds * kMicros;
  clock.secondsSinceMidnight();
  EXPECT_EQ(zone.conversions, 4);
  // Within an hour of a change every reading converts itself.
  zone.nowMicros = (FakeZone::kSpring - 60) * kMicros;
  zone.conversions = 0;
  for (int i = 0; i < 100; ++i) {
    zone.nowMicros += 1000000;
    clock.secondsSinceMidnight();
  }
  EXPECT_EQ(zone.conversions, 2 + 100);
}

/// Whether a clock reading fits the local whole second read a moment after it, possibly across
/// a second or midnight: at most two seconds behind, and never ahead of the moment it was taken
/// but for rounding to a float, which moves it up by at most one step (79057.996 reads 79058,
/// while the second read afterwards may still be 79057).
bool takenJustBefore(float reading, int64_t secondAfter) {
  const double tick = std::nextafter(reading, INFINITY) - reading;
  double ahead = std::fmod(reading - static_cast<double>(secondAfter) + kDay, kDay);
  if (ahead > kDay / 2) ahead -= kDay;
  return ahead > -2.0 && ahead < 1.0 + tick;
}

TEST(SystemClock, SystemReadingIsTheLocalTimeOfDay) {
  struct Case {
    float reading;
    int64_t secondAfter;
    bool fits;
  };
  const Case cases[] = {
      {79057.5f, 79057, true},  {79058.0f, 79057, true}, {79058.0078125f, 79057, false},
      {79059.0f, 79057, false}, {79055.5f, 79057, true}, {79054.9f, 79057, false},
      {86399.5f, 0, true},      {86400.0f, 86399, true}, {0.5f, 86399, false},
      {1.0f, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takenJustBefore(c.reading, c.secondAfter), c.fits)
        << c.reading << " " << c.secondAfter;
  }

  SystemClock clock;
  const float reading = clock.secondsSinceMidnight();
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  ASSERT_GE(reading, 0.0f);
  // The last few milliseconds of a day round up to 86400 in a float's 24 bits.
  ASSERT_LE(reading, 86400.0f);
  EXPECT_TRUE(takenJustBefore(reading, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec))
      << reading << " vs " << local.tm_hour << ":" << local.tm_min << ":" << local.tm_sec;
}

}  // namespace
}  // namespace sortilex
