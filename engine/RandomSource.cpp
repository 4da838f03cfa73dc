// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RandomSource.h"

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

// On x86-64 the stretches are built for AVX2 as well as for any processor of the family; the
// loader picks the one that runs here.
#if defined(__x86_64__)
#define SORTILEX_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define SORTILEX_AVX2_CLONE
#endif

// Long batches run kLanes stretches of the stream side by side in one vector register: stretches
// of kLongStretch draws, then of kShortStretch for what is left (a block of a few subjects
// takes some hundreds of draws per shuffle).
constexpr size_t kLanes = 4;
constexpr size_t kLongStretch = 1024;
constexpr size_t kShortStretch = 128;
using Lanes = uint32_t __attribute__((vector_size(kLanes * sizeof(uint32_t))));

Lanes lanesOf(const uint32_t* s) { return Lanes{s[0], s[1], s[2], s[3]}; }

// The xoshiro step is linear over GF(2), so a stretch of steps is one fixed 128 x 128 bit matrix:
// it is kept as, for each 4-bit slice of the state, the xors of its columns for all 16 values.
struct StretchJump {
  Lanes entry[32][16];
};

StretchJump buildStretchJump(size_t stretch) {
  Lanes column[128];
  for (size_t bit = 0; bit < 128; ++bit) {
    uint32_t s[4] = {};
    s[bit / 32] = uint32_t{1} << (bit % 32);
    for (size_t i = 0; i < stretch; ++i) RandomSource::step(s);
    column[bit] = lanesOf(s);
  }
  StretchJump jump{};
  for (size_t slice = 0; slice < 32; ++slice) {
    for (size_t value = 0; value < 16; ++value) {
      for (size_t b = 0; b < 4; ++b) {
        if (((value >> b) & 1) != 0) jump.entry[slice][value] ^= column[4 * slice + b];
      }
    }
  }
  return jump;
}

// The state (s[0..3] as the four lanes of one register) a stretch of steps further on.
template <size_t kStretch>
Lanes jumpStretch(Lanes s) {
  static const StretchJump jump = buildStretchJump(kStretch);
  Lanes out{};
#pragma GCC unroll 32
  for (size_t slice = 0; slice < 32; ++slice) {
    out ^= jump.entry[slice][(s[slice / 8] >> (4 * (slice % 8))) & 15];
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
template <size_t kStretch>
inline void fillStretches(uint32_t* s, uint32_t* out) {
  Lanes start[kLanes];
  start[0] = lanesOf(s);
  for (size_t j = 1; j < kLanes; ++j) start[j] = jumpStretch<kStretch>(start[j - 1]);
  // Word w of every lane's state in one register.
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
  for (size_t w = 0; w < 4; ++w) s[w] = v[w][kLanes - 1];
}

// The two stretch lengths, each built for every processor the loader may pick from.
SORTILEX_AVX2_CLONE void fillLongStretches(uint32_t* s, uint32_t* out) {
  fillStretches<kLongStretch>(s, out);
}
SORTILEX_AVX2_CLONE void fillShortStretches(uint32_t* s, uint32_t* out) {
  fillStretches<kShortStretch>(s, out);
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
  uint32_t s[4] = {m_s[0], m_s[1], m_s[2], m_s[3]};
  size_t at = 0;
  for (; out.size() - at >= kLanes * kLongStretch; at += kLanes * kLongStretch) {
    fillLongStretches(s, out.data() + at);
  }
  for (; out.size() - at >= kLanes * kShortStretch; at += kLanes * kShortStretch) {
    fillShortStretches(s, out.data() + at);
  }
  for (; at < out.size(); ++at) out[at] = step(s);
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
