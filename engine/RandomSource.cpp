#include "engine/RandomSource.h"

#include <array>
#include <cstring>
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

// Long batches run kLanes stretches of kStretch draws side by side in one vector register.
constexpr size_t kLanes = 4;
constexpr size_t kStretch = 1024;
using Lanes = uint32_t __attribute__((vector_size(kLanes * sizeof(uint32_t))));
using State = std::array<uint32_t, 4>;

// The xoshiro step is linear over GF(2), so kStretch steps are one fixed 128 x 128 bit matrix:
// it is kept as, for each 4-bit slice of the state, the xors of its columns for all 16 values.
struct StretchJump {
  State entry[32][16];
};

StretchJump buildStretchJump() {
  std::array<State, 128> column{};
  for (size_t bit = 0; bit < 128; ++bit) {
    uint32_t s[4] = {};
    s[bit / 32] = uint32_t{1} << (bit % 32);
    for (size_t i = 0; i < kStretch; ++i) RandomSource::step(s);
    column[bit] = {s[0], s[1], s[2], s[3]};
  }
  StretchJump jump{};
  for (size_t slice = 0; slice < 32; ++slice) {
    for (size_t value = 0; value < 16; ++value) {
      for (size_t b = 0; b < 4; ++b) {
        if (((value >> b) & 1) == 0) continue;
        for (size_t w = 0; w < 4; ++w) jump.entry[slice][value][w] ^= column[4 * slice + b][w];
      }
    }
  }
  return jump;
}

// The state kStretch steps further on.
State jumpStretch(const State& s) {
  static const StretchJump jump = buildStretchJump();
  State out{};
  for (size_t slice = 0; slice < 32; ++slice) {
    const State& e = jump.entry[slice][(s[slice / 8] >> (4 * (slice % 8))) & 15];
    for (size_t w = 0; w < 4; ++w) out[w] ^= e[w];
  }
  return out;
}

template <int A, int B, int C, int D>
Lanes shuffled(Lanes x, Lanes y) {
#if defined(__clang__)
  return __builtin_shufflevector(x, y, A, B, C, D);
#else
  return __builtin_shuffle(x, y, Lanes{A, B, C, D});
#endif
}

// kLanes * kStretch draws into out in stream order: lane j makes draws j * kStretch onwards.
// On return s is the state after the last of them, the last lane's.
void fillStretches(State& s, uint32_t* out) {
  State start[kLanes];
  start[0] = s;
  for (size_t j = 1; j < kLanes; ++j) start[j] = jumpStretch(start[j - 1]);
  Lanes v[4];
  for (size_t w = 0; w < 4; ++w) v[w] = Lanes{start[0][w], start[1][w], start[2][w], start[3][w]};
  for (size_t i = 0; i < kStretch; i += 4) {
    // Four steps of every lane, then transposed so that each lane's four draws are adjacent.
    const Lanes r0 = RandomSource::step(v);
    const Lanes r1 = RandomSource::step(v);
    const Lanes r2 = RandomSource::step(v);
    const Lanes r3 = RandomSource::step(v);
    const Lanes low01 = shuffled<0, 4, 1, 5>(r0, r1);
    const Lanes low23 = shuffled<0, 4, 1, 5>(r2, r3);
    const Lanes high01 = shuffled<2, 6, 3, 7>(r0, r1);
    const Lanes high23 = shuffled<2, 6, 3, 7>(r2, r3);
    const Lanes rows[kLanes] = {
        shuffled<0, 1, 4, 5>(low01, low23), shuffled<2, 3, 6, 7>(low01, low23),
        shuffled<0, 1, 4, 5>(high01, high23), shuffled<2, 3, 6, 7>(high01, high23)};
    for (size_t j = 0; j < kLanes; ++j) {
      std::memcpy(out + j * kStretch + i, &rows[j], sizeof rows[j]);
    }
  }
  s = {v[0][kLanes - 1], v[1][kLanes - 1], v[2][kLanes - 1], v[3][kLanes - 1]};
}

}  // namespace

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

void RandomSource::fillRaw(std::span<uint32_t> out) {
  State s = {m_s[0], m_s[1], m_s[2], m_s[3]};
  size_t at = 0;
  for (; out.size() - at >= kLanes * kStretch; at += kLanes * kStretch) {
    fillStretches(s, out.data() + at);
  }
  for (; at < out.size(); ++at) out[at] = step(s.data());
  for (size_t w = 0; w < 4; ++w) m_s[w] = s[w];
}

uint64_t RandomSource::entropySeed() {
  std::random_device device;
  return (uint64_t{device()} << 32) ^ device();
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
