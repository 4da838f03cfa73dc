// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "engine/Clock.h"

namespace sortilex {

/// The process-wide uniform stream (xoshiro128+): 32-bit floats in [0, 1) with 24 bits of
/// resolution. A reseed mixes the clock reading and a reseed counter into the current state, so
/// reseeds within one clock tick still give fresh draws.
class RandomSource {
 public:
  /// Starts from a fixed state; the program never seeds at start, only reseeds before drawing.
  explicit RandomSource(Clock& clock);

  /// Replaces the state by one derived from a seed (the command-line tool's --seed).
  void setSeed(uint64_t seed);

  /// A start state from the system's entropy source. The clock reading has about 8 ms of
  /// resolution, so two processes starting from one fixed state within one tick would otherwise
  /// produce the same list.
  static uint64_t entropySeed();

  /// Next uniform value r, 0 <= r < 1: the top 24 bits of the next raw output.
  float next() { return static_cast<float>(nextRaw() >> 8) * 0x1.0p-24f; }

  /// Raw 32-bit output of the generator (for statistical test batteries).
  uint32_t nextRaw() { return step(m_s); }

  /// The next out.size() raw outputs in stream order, exactly as nextRaw() would give them one
  /// by one. Long batches are generated several stretches of the stream side by side.
  void fillRaw(std::span<uint32_t> out);

  /// One xoshiro128+ step on s[0..3]; Word is uint32_t, or a vector of them for side-by-side
  /// stretches of the stream.
  template <typename Word>
  static Word step(Word* s) {
    const Word result = s[0] + s[3];
    const Word t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = (s[3] << 11) | (s[3] >> 21);
    return result;
  }

  /// Reads the clock and mixes it, with the reseed counter, into the state.
  void reseed();

 private:
  /// The state from a 64-bit value: two SplitMix64 outputs, never all zero.
  void fillState(uint64_t x);

  Clock& m_clock;
  uint32_t m_s[4];
  uint64_t m_reseedCount = 0;
};

/// RandomBetween from a given uniform value r: lo + round-half-even((hi - lo) * r).
/// The difference and the sum are 16-bit; leaving that width raises Overflow.
int16_t RandomBetween(float r, int16_t lo, int16_t hi);

/// The program's only way to draw a random integer from lo to hi (lo <= hi); the two end
/// values come up half as often as each value between them.
inline int16_t RandomBetween(RandomSource& source, int16_t lo, int16_t hi) {
  return RandomBetween(source.next(), lo, hi);
}

}  // namespace sortilex
