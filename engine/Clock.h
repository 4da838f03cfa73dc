#pragma once

namespace sortilex {

/// The reseed clock: time of day in seconds since midnight, with its fraction.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual float secondsSinceMidnight() = 0;
};

/// The system's local time of day.
class SystemClock : public Clock {
 public:
  float secondsSinceMidnight() override;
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
