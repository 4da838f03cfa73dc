// SPDX-License-Identifier: GPL-3.0-or-later
#include "strata/StratumSeed.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

#include "strata/Strata.h"

namespace sortilex {
namespace {

std::vector<uint64_t> someSeeds() {
  std::vector<uint64_t> seeds = {0, 1, 2, 42, UINT64_MAX, UINT64_MAX - 1, uint64_t{1} << 63};
  std::mt19937_64 draw(20261218);
  for (int k = 0; k < 2000; ++k) seeds.push_back(draw());
  return seeds;
}

TEST(StratumSeed, UnmixInvertsMix) {
  for (const uint64_t x : someSeeds()) {
    EXPECT_EQ(seedUnmix(seedMix(x)), x);
    EXPECT_EQ(seedMix(seedUnmix(x)), x);
  }
  // SplitMix64 from state 0: its first output, pinned so that the derivation cannot drift.
  EXPECT_EQ(seedMix(kSeedGamma), 0xE220A8397B1DCDAFull);
}

TEST(StratumSeed, StrataFollowTheListSeedInOneSplitMix64Stream) {
  // The plain generator: state += gamma, output = mix(state).
  uint64_t state = 0x0123456789ABCDEFull;
  auto next = [&state] { return seedMix(state += kSeedGamma); };
  const uint64_t listSeed = next();
  for (uint32_t k = 1; k <= 5; ++k) EXPECT_EQ(stratumSeed(listSeed, k), next()) << k;
}

TEST(StratumSeed, StrataNeverShareASeedWithEachOtherOrTheList) {
  for (const uint64_t seed : someSeeds()) {
    std::unordered_set<uint64_t> seen{seed};
    for (uint32_t k = 1; k <= static_cast<uint32_t>(kMaxStrata); ++k) {
      ASSERT_TRUE(seen.insert(stratumSeed(seed, k)).second) << seed << " stratum " << k;
    }
    EXPECT_EQ(stratumSeed(seed, 0), seed);
  }
}

TEST(StratumSeed, DevelopmentSeedsNeverMeetProductionSeeds) {
  for (const uint64_t seed : someSeeds()) {
    const uint64_t development = developmentSeed(seed);
    ASSERT_NE(development, seed) << seed;
    // The whole development table (its seed and its strata) against the whole production one.
    std::unordered_set<uint64_t> production{seed};
    for (uint32_t k = 1; k <= 100; ++k) production.insert(stratumSeed(seed, k));
    EXPECT_FALSE(production.count(development)) << seed;
    for (uint32_t k = 1; k <= 100; ++k) {
      EXPECT_FALSE(production.count(stratumSeed(development, k))) << seed << " stratum " << k;
    }
  }
}

TEST(StratumSeed, DevelopmentSeedIsOneWay) {
  // SHA-256 of the label and the seed's bytes, worked out apart from the program: pinned,
  // since the development table of a seed must stay the same table.
  const struct {
    uint64_t seed;
    uint64_t development;
  } pinned[] = {{0, 3876257386587004934ull},
                {42, 880191470803990377ull},
                {UINT64_MAX, 3464137824083603441ull}};
  for (const auto& p : pinned) EXPECT_EQ(developmentSeed(p.seed), p.development) << p.seed;

  const std::vector<uint64_t> seeds = someSeeds();
  for (const uint64_t seed : seeds) {
    const uint64_t development = developmentSeed(seed);
    ASSERT_NE(development, seed) << seed;
    // The printed development seed, given as a seed, makes no table of the first seed again.
    ASSERT_NE(developmentSeed(development), seed) << seed;
  }
  for (size_t i = 0; i < seeds.size(); i += 10) {
    const uint64_t development = developmentSeed(seeds[i]);
    for (uint32_t k = 1; k <= static_cast<uint32_t>(kMaxStrata); ++k) {
      ASSERT_NE(development, stratumSeed(seeds[i], k)) << seeds[i] << " stratum " << k;
    }
  }
}

}  // namespace
}  // namespace sortilex
