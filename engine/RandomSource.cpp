#include "engine/RandomSource.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <random>

#include "util/SortilexError.h"

namespace sortilex {

namespace {

uint64_t splitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

float SystemClock::secondsSinceMidnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                         static_cast<double>(micros) / 1e6;
  return static_cast<float>(seconds);
}

RandomSource::RandomSource(Clock& clock) : m_clock(clock) { setSeed(0); }

void RandomSource::setSeed(uint64_t seed) {
  fillState(seed);
  m_reseedCount = 0;
}

void RandomSource::fillState(uint64_t x) {
  const uint64_t a = splitMix64(x);
  const uint64_t b = splitMix64(x);
  m_s[0] = static_cast<uint32_t>(a);
  m_s[1] = static_cast<uint32_t>(a >> 32);
  m_s[2] = static_cast<uint32_t>(b);
  m_s[3] = static_cast<uint32_t>(b >> 32);
  // xoshiro never leaves the all-zero state.
  if ((m_s[0] | m_s[1] | m_s[2] | m_s[3]) == 0) m_s[0] = 1;
}

uint64_t RandomSource::entropySeed() {
  std::random_device device;
  return (uint64_t{device()} << 32) ^ device();
}

uint32_t RandomSource::nextRaw() {
  const uint32_t result = m_s[0] + m_s[3];
  next();
  return result;
}

void RandomSource::reseed() {
  const float reading = m_clock.secondsSinceMidnight();
  uint32_t readingBits = 0;
  std::memcpy(&readingBits, &reading, sizeof readingBits);
  ++m_reseedCount;
  // The current state goes into the mix, so equal readings never repeat earlier draws.
  uint64_t x = (uint64_t{m_s[0]} | uint64_t{m_s[1]} << 32) ^
               (uint64_t{m_s[2]} | uint64_t{m_s[3]} << 32) * 0xD1B54A32D192ED03ull;
  x ^= (uint64_t{readingBits} << 32) ^ m_reseedCount;
  fillState(x);
}

int16_t RandomBetween(float r, int16_t lo, int16_t hi) {
  const int32_t d = int32_t{hi} - lo;
  if (d > 32767 || d < -32768) throw overflowError("RandomBetween");
  // The product is exact in double; adding and subtracting 2^52 rounds it to the nearest
  // integer, ties to even, in the default rounding mode, without a library call.
  constexpr double kRound = 4503599627370496.0;
  const double product = static_cast<double>(d) * static_cast<double>(r);
  const double rounded =
      product >= 0.0 ? (product + kRound) - kRound : -((kRound - product) - kRound);
  const int32_t sum = int32_t{lo} + static_cast<int32_t>(rounded);
  if (sum > 32767 || sum < -32768) throw overflowError("RandomBetween");
  return static_cast<int16_t>(sum);
}

}  // namespace sortilex
