#include "report/BalanceFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "util/SortilexError.h"

namespace sortilex {
namespace {

/// E(q) by walking every distinct order of the block: the block-aware observer guesses among
/// the groups with the most places left, a tie of t scoring 1/t when it holds the truth.
double bruteForceExpected(const std::vector<int>& quotas) {
  std::vector<int> order;
  for (size_t d = 0; d < quotas.size(); ++d) order.insert(order.end(), quotas[d], int(d));
  double total = 0;
  long orders = 0;
  do {
    std::vector<int> left = quotas;
    for (const int g : order) {
      const int most = *std::max_element(left.begin(), left.end());
      const long tied = std::count(left.begin(), left.end(), most);
      if (left[g] == most) total += 1.0 / tied;
      --left[g];
    }
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  return total / orders;
}

TEST(ExpectedGuesses, ExactMatchesEveryOrderOfTheBlock) {
  const std::vector<std::vector<int>> cases = {
      {1, 1},    {2, 2},       {3, 3},       {5, 5},  // two groups
      {2, 1},    {4, 2},       {6, 3},                // 2:1
      {2, 2, 2}, {3, 2, 2},    {3, 3, 3},             // three groups; 3/2/2 is a block of 7
      {4, 0, 2}, {1, 1, 1, 1}, {3, 2, 2, 1}, {7}};
  for (const auto& q : cases) {
    std::string label;
    for (const int v : q) label += std::to_string(v) + " ";
    SCOPED_TRACE(label);
    EXPECT_NEAR(expectedGuessesExact(q), bruteForceExpected(q), 1e-9);
  }
  EXPECT_NEAR(expectedGuessesExact(std::vector<int>{2, 2}), 17.0 / 6, 1e-12);
  EXPECT_EQ(expectedGuessesExact(std::vector<int>{0, 0}), 0.0);
}

// 481^3 states is past the exact limit, yet small enough to compute exactly here too.
TEST(ExpectedGuesses, SimulationIntervalCoversTheExactValue) {
  const std::vector<int> q = {480, 480, 480};
  ASSERT_GT(guessStateCount(q), kMaxExactGuessStates);
  std::mt19937_64 random(20261218);
  const ExpectedGuesses simulated = expectedGuesses(q, random);
  EXPECT_FALSE(simulated.exact);
  const double exact = expectedGuessesExact(q);
  EXPECT_LE(simulated.ci95Low, exact);
  EXPECT_GE(simulated.ci95High, exact);
  EXPECT_LT(simulated.ci95High - simulated.ci95Low, 0.1);
  EXPECT_GT(simulated.ci95High - simulated.ci95Low, 0.0);

  for (const auto& small : std::vector<std::vector<int>>{{3, 3}, {4, 2}, {3, 2, 2}}) {
    const ExpectedGuesses e = expectedGuessesSimulated(small, random);
    const double truth = expectedGuessesExact(small);
    EXPECT_LE(e.ci95Low, truth);
    EXPECT_GE(e.ci95High, truth);
  }
  // Seeded: the same generator state gives the same estimate.
  std::mt19937_64 a(7), b(7);
  EXPECT_EQ(expectedGuessesSimulated(std::vector<int>{9, 9, 9}, a, 1000).value,
            expectedGuessesSimulated(std::vector<int>{9, 9, 9}, b, 1000).value);
}

/// The recursion itself for two groups, one row of states at a time.
double recursionTwoGroups(int a, int b) {
  std::vector<double> previous(b + 1), current(b + 1);
  for (int i = 0; i <= a; ++i) {
    for (int j = 0; j <= b; ++j) {
      const double n = i + j;
      current[j] = n == 0 ? 0
                          : std::max(i, j) / n + (i > 0 ? i / n * previous[j] : 0) +
                                (j > 0 ? j / n * current[j - 1] : 0);
    }
    std::swap(previous, current);
  }
  return previous[b];
}

// Blocks too large to enumerate, where weights span hundreds of orders of magnitude.
TEST(ExpectedGuesses, ExactMatchesTheRecursionOnLargeBlocks) {
  for (const auto& [a, b] :
       std::vector<std::pair<int, int>>{{1000, 2000}, {3, 5000}, {2500, 2500}}) {
    const double recursion = recursionTwoGroups(a, b);
    EXPECT_NEAR(expectedGuessesExact(std::vector<int>{a, b}), recursion, 1e-10 * recursion)
        << a << " " << b;
  }
}

TEST(ExpectedGuesses, LargestTwoGroupBlockIsExact) {
  const std::vector<int> q = {7327, 7327};
  EXPECT_LE(guessStateCount(q), kMaxExactGuessStates);
  std::mt19937_64 random(1);
  const ExpectedGuesses e = expectedGuesses(q, random);
  EXPECT_TRUE(e.exact);
  // Half the block by chance alone, plus an excess that grows like the square root of its size.
  EXPECT_GT(e.value, 7327 + 0.5 * std::sqrt(14654.0));
  EXPECT_LT(e.value, 7327 + 2.0 * std::sqrt(14654.0));
}

TEST(BlockQuotas, FollowTheBalancedFill) {
  struct Case {
    std::vector<std::string> rows;
    int size;
    std::vector<int> quotas;
  };
  const Case cases[] = {
      {{"A", "B", "C"}, 7, {3, 2, 2}},
      {{"A", "B"}, 7, {4, 3}},
      {{"Drug", "Drug", "Placebo"}, 6, {4, 2}},
      {{"Drug", "Drug", "Placebo"}, 4, {3, 1}},  // rows 1 and 2 get 2 and 1, row 3 gets 1
      {{"P", "Drug", "Drug"}, 4, {2, 2}},
      {{"A", "B", "A", "C"}, 3, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blockQuotas(c.size, DistinctGroups(c.rows)), c.quotas) << c.size;
  }
}

AllocationList handMadeList() {
  // Blocks A A B B and A B B A.
  AllocationList list;
  list.groupNames = {"A", "B"};
  list.blocks.push_back({{1, 1, 2, 2}, {}, 0});
  list.blocks.push_back({{1, 2, 2, 1}, {}, 0});
  return list;
}

TEST(BalanceFigures, HandMadeList) {
  std::mt19937_64 random(1);
  const ListFigures f = computeBalanceFigures(handMadeList(), random).whole;
  EXPECT_EQ(f.subjects, 8);
  ASSERT_EQ(f.groups.size(), 2u);
  EXPECT_EQ(f.groups[0].count, 4);
  EXPECT_DOUBLE_EQ(f.groups[0].share, 0.5);
  ASSERT_EQ(f.blockSizes.size(), 1u);
  EXPECT_EQ(f.blockSizes[0].size, 4);
  EXPECT_EQ(f.blockSizes[0].count, 2);
  // n_A - i/2 runs 0.5, 1, 0.5, 0, 0.5, 0, -0.5, 0.
  EXPECT_DOUBLE_EQ(f.maxImbalance, 1.0);
  EXPECT_DOUBLE_EQ(f.finalImbalance, 0.0);
  // A A B B: the two Bs are forced; A B B A: the last A is.
  EXPECT_EQ(f.forcedAllocations, 3);
  // A A B B scores 1/2, 0, 1, 1; A B B A scores 1/2, 1, 1/2, 1.
  EXPECT_DOUBLE_EQ(f.guesses.blockAwareRealized, 5.5);
  EXPECT_NEAR(f.guesses.blockAwareExpected, 17.0 / 3, 1e-12);
  EXPECT_TRUE(f.guesses.blockAwareExact);
  EXPECT_FALSE(f.guesses.blockAwareCi95.has_value());
  // Counts before each subject: 0:0 tie, 1:0 B, 2:0 B, 2:1 B, 2:2 tie, 3:2 B, 3:3 tie, 3:4 A.
  EXPECT_DOUBLE_EQ(f.guesses.unawareRealized, 0.5 + 0 + 1 + 1 + 0.5 + 1 + 0.5 + 1);
  EXPECT_DOUBLE_EQ(f.guesses.baseline, 4.0);
}

TEST(BalanceFigures, RepeatedNameIsOneGroup) {
  // Drug, Drug, Placebo is 2:1; a block of 6 holds four Drug and two Placebo.
  AllocationList list;
  list.groupNames = {"Drug", "Drug", "Placebo"};
  list.blocks.push_back({{1, 3, 1, 1, 3, 1}, {}, 0});
  list.blocks.push_back({{3, 1, 1}, {}, 0});
  std::mt19937_64 random(1);
  const ListFigures f = computeBalanceFigures(list, random).whole;
  ASSERT_EQ(f.groups.size(), 2u);
  EXPECT_EQ(f.groups[0].name, "Drug");
  EXPECT_EQ(f.groups[0].count, 6);
  EXPECT_DOUBLE_EQ(f.groups[0].share, 2.0 / 3);
  EXPECT_EQ(f.groups[1].count, 3);
  EXPECT_DOUBLE_EQ(f.guesses.baseline, 9 * 2.0 / 3);
  EXPECT_NEAR(f.guesses.blockAwareExpected, bruteForceExpected({4, 2}) + bruteForceExpected({2, 1}),
              1e-9);
  // The list ends on its target shares.
  EXPECT_NEAR(f.finalImbalance, 0.0, 1e-12);
  // Block 1: Placebo's places run out at position 5, leaving only Drug for position 6.
  // Block 2: after Placebo only Drug can come.
  EXPECT_EQ(f.forcedAllocations, 1 + 2);
}

TEST(BalanceFigures, StrataAddUpToTheWhole) {
  AllocationList list;
  list.groupNames = {"A", "B", "C"};
  list.strata = {"Site = 1", "Site = 2"};
  list.blocks.push_back({{1, 2, 3, 3, 2, 1}, {}, 0});
  list.blocks.push_back({{2, 1, 3}, {}, 0});
  list.blocks.push_back({{3, 3, 1, 2, 1, 2}, {}, 1});
  list.blocks.push_back({{1, 3, 2, 1, 2, 3, 1}, {}, 1});
  std::mt19937_64 random(1);
  const BalanceFigures all = computeBalanceFigures(list, random);
  ASSERT_EQ(all.strata.size(), 2u);
  EXPECT_EQ(all.strata[1].stratum, "Site = 2");
  const ListFigures& a = all.strata[0];
  const ListFigures& b = all.strata[1];
  EXPECT_EQ(a.subjects + b.subjects, all.whole.subjects);
  for (size_t d = 0; d < 3; ++d) {
    EXPECT_EQ(a.groups[d].count + b.groups[d].count, all.whole.groups[d].count);
  }
  EXPECT_EQ(a.forcedAllocations + b.forcedAllocations, all.whole.forcedAllocations);
  EXPECT_DOUBLE_EQ(a.guesses.blockAwareRealized + b.guesses.blockAwareRealized,
                   all.whole.guesses.blockAwareRealized);
  EXPECT_NEAR(a.guesses.blockAwareExpected + b.guesses.blockAwareExpected,
              all.whole.guesses.blockAwareExpected, 1e-9);
  EXPECT_DOUBLE_EQ(a.guesses.baseline + b.guesses.baseline, all.whole.guesses.baseline);
  const auto blocksOf = [](const ListFigures& f, int size) {
    for (const BlockSizeCount& c : f.blockSizes) {
      if (c.size == size) return c.count;
    }
    return 0;
  };
  ASSERT_EQ(all.whole.blockSizes.size(), 3u);  // 3, 6, 7
  for (const BlockSizeCount& c : all.whole.blockSizes) {
    EXPECT_EQ(blocksOf(a, c.size) + blocksOf(b, c.size), c.count) << c.size;
  }

  // A stratum's figures are those of its blocks as a list of their own.
  AllocationList second;
  second.groupNames = list.groupNames;
  second.blocks = {list.blocks[2], list.blocks[3]};
  second.blocks[0].stratum = second.blocks[1].stratum = 0;
  const ListFigures alone = computeBalanceFigures(second, random).whole;
  EXPECT_EQ(alone.subjects, b.subjects);
  EXPECT_DOUBLE_EQ(alone.maxImbalance, b.maxImbalance);
  EXPECT_DOUBLE_EQ(alone.guesses.unawareRealized, b.guesses.unawareRealized);
  EXPECT_EQ(deviationPath(list, 1, 100).points, deviationPath(second, -1, 100).points);
}

TEST(BalanceFigures, BlockWithoutItsBalancedCountsIsRefused) {
  AllocationList list;
  list.groupNames = {"A", "B"};
  list.blocks.push_back({{1, 1, 1, 2}, {}, 0});
  std::mt19937_64 random(1);
  EXPECT_THROW(computeBalanceFigures(list, random), SortilexError);
}

TEST(DeviationPath, KeepsEachStretchsExtremes) {
  AllocationList list = handMadeList();
  const DeviationPath every = deviationPath(list, -1, 100);
  ASSERT_EQ(every.points.size(), 2u);
  ASSERT_EQ(every.points[0].size(), 9u);  // i = 0 to 8
  EXPECT_DOUBLE_EQ(every.points[0][2].second, 1.0);
  EXPECT_DOUBLE_EQ(every.points[1][2].second, -1.0);
  // Stretches of four subjects: the peak at i = 2 and the dip at i = 7 survive.
  const DeviationPath coarse = deviationPath(list, -1, 2);
  double high = -10, low = 10;
  for (const auto& [i, v] : coarse.points[0]) {
    high = std::max(high, v);
    low = std::min(low, v);
  }
  EXPECT_DOUBLE_EQ(high, 1.0);
  EXPECT_DOUBLE_EQ(low, -0.5);
  EXPECT_LE(coarse.points[0].size(), 5u);
  EXPECT_TRUE(std::is_sorted(coarse.points[0].begin(), coarse.points[0].end()));
}

}  // namespace
}  // namespace sortilex
