// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RunsTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/RecordingMessages.h"

namespace sortilex {
namespace {

using testing::RecordingMessages;

TEST(GetRandomness, WorkedExamples) {
  struct Case {
    std::vector<int16_t> block;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {{1, 2, 1, 2}, 0.19, 0.005},                                 // 4 runs, z about 1.22
      {{1, 1, 2, 2}, 0.19, 0.005},                                 // 2 runs, z about -1.22
      {{1, 2, 2, 1}, static_cast<float>(kRunsTestMaxValue), 0.0},  // 3 runs, z = 0
      // Three groups: mean 2, categories 0 1 1 0 1 1, 4 runs, mu = 11/3, var = 8/9.
      {{1, 2, 3, 1, 2, 3}, 0.374772, 1e-5},
  };
  for (const Case& c : cases) {
    RecordingMessages messages;
    const float value = GetRandomness(c.block, messages);
    if (c.tolerance == 0.0) {
      EXPECT_EQ(value, static_cast<float>(c.expected));
    } else {
      EXPECT_NEAR(value, c.expected, c.tolerance);
    }
    EXPECT_TRUE(messages.texts().empty());
  }
  RecordingMessages messages;
  EXPECT_EQ(GetRandomness(std::vector<int16_t>{1, 2, 1, 2}, messages),
            GetRandomness(std::vector<int16_t>{1, 1, 2, 2}, messages));
}

TEST(GetRandomness, ThreeGroupsSplitAtMeanTwo) {
  const std::vector<int16_t> block = {3, 1, 2, 2, 1, 3, 3, 2, 1};
  const RunsTestCounts counts = runsTestCounts(block);
  EXPECT_EQ(counts.c0, 3);  // the subjects of group 1
  EXPECT_EQ(counts.c1, 6);
}

TEST(GetRandomness, NotComputableShowsMessageAndYieldsZero) {
  const std::vector<std::vector<int16_t>> blocks = {{1, 2}, {2, 1}, {1}, {2, 2, 2}, {4, 4}};
  for (const auto& block : blocks) {
    RecordingMessages messages;
    EXPECT_EQ(GetRandomness(block, messages), 0.0f);
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(messages.texts()[0], "Insufficient memory to perform statistics");
    EXPECT_EQ(messages.captions()[0], "Sortilex");
    EXPECT_EQ(messages.icons()[0], MessageIcon::None);
  }
  RecordingMessages messages;
  EXPECT_EQ(GetRandomness(std::span<const int16_t>(), messages), 0.0f);
  EXPECT_TRUE(messages.texts().empty());
}

TEST(RunsTestComputable, ExactlyWhenBothCategoriesAndNotOneEach) {
  EXPECT_FALSE(runsTestComputable(0, 5));
  EXPECT_FALSE(runsTestComputable(5, 0));
  EXPECT_FALSE(runsTestComputable(1, 1));
  EXPECT_TRUE(runsTestComputable(1, 2));
  EXPECT_TRUE(runsTestComputable(2, 1));
}

// Every order of every two-group block up to 12 positions: the value is the one that
// runsTestValue gives for its run count, that count lies in the reachable range, and the value
// never exceeds the maximum. The generation check relies on all three.
TEST(GetRandomness, AgreesWithRunsTestValueOverAllSmallBlocks) {
  const float maxValue = static_cast<float>(kRunsTestMaxValue);
  for (int length = 3; length <= 12; ++length) {
    for (int bits = 0; bits < (1 << length); ++bits) {
      std::vector<int16_t> block(length);
      for (int i = 0; i < length; ++i) block[i] = static_cast<int16_t>(1 + ((bits >> i) & 1));
      const RunsTestCounts counts = runsTestCounts(block);
      if (!runsTestComputable(counts.c0, counts.c1)) continue;
      int runs = 1;
      for (int i = 1; i < length; ++i) runs += block[i] != block[i - 1];
      ASSERT_GE(runs, 2);
      ASSERT_LE(runs, 2 * std::min(counts.c0, counts.c1) + (counts.c0 != counts.c1));
      RecordingMessages messages;
      const float value = GetRandomness(block, messages);
      ASSERT_EQ(value, runsTestValue(runs, counts.c0, counts.c1));
      ASSERT_GT(value, 0.0f);
      ASSERT_LE(value, maxValue);
    }
  }
}

}  // namespace
}  // namespace sortilex
