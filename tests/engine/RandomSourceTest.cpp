// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RandomSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/RandomizationSettings.h"
#include "tests/engine/EngineTestSupport.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Checks how a uniform float is scaled to an integer range, how the random stream behaves under
// seeding, reseeding and batch filling, and how SumArr adds up an array. RandomBetween is first
// given fixed floats at and beside its rounding boundaries, then draws from a RandomSource for a
// frequency check. The stream tests use a fixed or counting clock and compare draws exactly,
// either between two sources or on one source restored by setSeed. The two helpers here step to
// the neighbouring float, which gives the closest possible inputs on each side of a boundary.
float below(float r) { return std::nextafter(r, 0.0f); }
float above(float r) { return std::nextafter(r, 1.0f); }

TEST(RandomBetween, RoundsTheExactProductHalfToEven) {
  struct Case {
    float r;
    int16_t lo, hi, expected;
  };
  // This is 1 - 2^-24, the largest multiple of 2^-24 below 1. Over 1..6 it scales to just under 5,
  // which rounds to 5 and so reaches the upper end 6.
  const float largest = below(1.0f);
  const Case cases[] = {
      {0.5f, 0, 1, 0},  // 0.5 goes to the even 0
      {0.5f, 0, 3, 2},  // 1.5 goes to the even 2
      {0.0f, 5, 5, 5},
      {largest, 5, 5, 5},
      {below(0.5f), 0, 1, 0},
      {above(0.5f), 0, 1, 1},
      {0.25f, 0, 2, 0},  // 0.5
      {above(0.25f), 0, 2, 1},
      {0.75f, 0, 2, 2},  // 1.5
      {below(0.75f), 0, 2, 1},
      {0.625f, 0, 4, 2},  // 2.5
      {above(0.625f), 0, 4, 3},
      {0.0f, 1, 6, 1},
      {largest, 1, 6, 6},
      {0.5f, -3, 3, 0},
      {0.0f, -32767, 0, -32767},
      {largest, 32000, 32767, 32767},
      // 3 x float(1/6) is a little above 0.5; a product rounded to 32 bits would be 0.5 exactly
      // and give 0.
      {1.0f / 6.0f, 0, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r << " in " << c.lo << ".." << c.hi);
    EXPECT_EQ(RandomBetween(c.r, c.lo, c.hi), c.expected);
  }
}

TEST(RandomBetween, DifferenceBeyondSixteenBitsIsAnOverflow) {
  try {
    // Both ends fit in 16 bits, but their difference, 32767 + 32768 = 65535, does not.
    RandomBetween(0.5f, -32768, 32767);
    FAIL() << "no overflow";
  } catch (const SortilexError& error) {
    EXPECT_EQ(error.number(), kErrOverflow);
  }
}

TEST(RandomBetween, EndValuesComeUpHalfAsOften) {
  FixedClock clock;
  RandomSource source(clock);
  source.setSeed(20240601);
  constexpr int kDraws = 200000;
  // Indexed by the drawn value; slot 0 lies outside 1..3 and must stay empty.
  int counts[4] = {};
  // Over 1..3 the draw is doubled and rounded: up to 0.25 gives 1, from 0.75 gives 3, and the half
  // in between gives 2.
  for (int i = 0; i < kDraws; ++i) ++counts[RandomBetween(source, 1, 3)];
  EXPECT_EQ(counts[0], 0);
  // The tolerance is more than four standard errors; the largest, sqrt(0.5 * 0.5 / 200000), is
  // about 0.0011.
  EXPECT_NEAR(counts[1] / double(kDraws), 0.25, 0.005);
  EXPECT_NEAR(counts[2] / double(kDraws), 0.50, 0.005);
  EXPECT_NEAR(counts[3] / double(kDraws), 0.25, 0.005);
}

TEST(RandomSource, UniformValuesHaveTwentyFourBitsInHalfOpenUnitInterval) {
  FixedClock clock;
  RandomSource source(clock);
  double sum = 0;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const float r = source.next();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    // Multiplying by 2^24 is exact in a float, so the result is whole just when r is a multiple of
    // 2^-24.
    const float scaled = r * 16777216.0f;
    ASSERT_EQ(scaled, std::floor(scaled));
    sum += r;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

std::vector<float> draw(RandomSource& source, int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(source.next());
  return values;
}

TEST(RandomSource, ReseedsWithTheSameReadingGiveFreshStreams) {
  // The reading stays the same throughout, so a reseed that depended on the clock alone would
  // repeat the stream.
  FixedClock clock(3600.25f);
  RandomSource source(clock);
  source.reseed();
  const std::vector<float> first = draw(source, 16);
  source.reseed();
  const std::vector<float> second = draw(source, 16);
  EXPECT_NE(first, second);

  // Two sources from the same state but reseeded a different number of times differ too.
  RandomSource once(clock);
  RandomSource twice(clock);
  once.reseed();
  twice.reseed();
  twice.reseed();
  // Each draw advances its own source, so the order in which the two arguments are evaluated
  // doesn't matter.
  EXPECT_NE(draw(once, 16), draw(twice, 16));
}

TEST(RandomSource, FixedClockAndSeedGiveAReproducibleStream) {
  FixedClock clock(100.0f);
  const auto run = [&](uint64_t seed) {
    // A new source for each run keeps anything from an earlier run out of the stream.
    RandomSource source(clock);
    source.setSeed(seed);
    std::vector<float> values;
    for (int round = 0; round < 3; ++round) {
      source.reseed();
      for (float v : draw(source, 5)) values.push_back(v);
    }
    return values;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));

  // setSeed also restarts the reseed counter, so a reused source repeats its stream.
  RandomSource source(clock);
  source.setSeed(7);
  source.reseed();
  // Two reseeds move the counter off its start, so the second setSeed has something to undo.
  source.reseed();
  source.setSeed(7);
  std::vector<float> again;
  for (int round = 0; round < 3; ++round) {
    source.reseed();
    for (float v : draw(source, 5)) again.push_back(v);
  }
  EXPECT_EQ(again, run(7));
}

// Batches run stretches of the stream side by side once they are long enough; every length,
// around and across those stretches, must give the one-by-one stream and leave the same state.
TEST(RandomSource, BatchesGiveTheStreamOfSingleDraws) {
  for (const size_t length : {0, 1, 7, 511, 512, 513, 4095, 4096, 4097, 8192, 3 * 4096 + 515}) {
    SCOPED_TRACE(length);
    FixedClock clock;
    RandomSource batched(clock);
    RandomSource single(clock);
    // Both sources need the same seed; adding the length gives each case a different stream.
    batched.setSeed(length + 11);
    single.setSeed(length + 11);
    std::vector<uint32_t> values(length);
    batched.fillRaw(values);
    std::vector<uint32_t> expected(length);
    for (uint32_t& v : expected) v = single.nextRaw();
    EXPECT_EQ(values, expected);
    // One further draw from each compares the states left behind: a batch with correct values that
    // advanced too far or too little fails here.
    EXPECT_EQ(batched.nextRaw(), single.nextRaw());
  }
}

TEST(RandomSource, ReseedReadsTheClock) {
  testing::CountingClock clock;
  RandomSource source(clock);
  // Drawing must not touch the clock; each reseed then reads it once.
  source.next();
  EXPECT_EQ(clock.reads, 0);
  source.reseed();
  source.reseed();
  EXPECT_EQ(clock.reads, 2);
}

TEST(SumArr, SkipsElementZeroAndRefusesOverflow) {
  EXPECT_EQ(SumArr({0}), 0);
  EXPECT_EQ(SumArr({}), 0);
  // The 99 in slot 0 is ignored: 6 + 8 + 10 = 24. An array without that slot also sums to 0.
  EXPECT_EQ(SumArr({99, 6, 8, 10}), 24);
  // 32767 is the largest 16-bit sum; one more raises.
  EXPECT_EQ(SumArr({0, 32760, 7}), 32767);
  EXPECT_THROW(SumArr({0, 32760, 8}), SortilexError);
}

}  // namespace
}  // namespace sortilex
