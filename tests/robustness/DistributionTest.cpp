// SPDX-License-Identifier: GPL-3.0-or-later
// The random choices have the weights the program promises: end values of RandomBetween at half
// weight, block arrangements equally likely, list positions of the block sizes weighed as drawn,
// code characters with half-weight ends. Fixed seeds make every figure reproducible, so these
// tests cannot flake; each compares a chi-square statistic with its critical value at
// p = 0.001 for its degrees of freedom.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/BlockWalk.h"
#include "engine/Clock.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "engine/SubjectCodes.h"
#include "options/BlockSizes.h"
#include "tests/support/RecordingMessages.h"

namespace sortilex {
namespace {

// Upper 0.1% points of the chi-square distribution.
double chiSquareCritical001(int degreesOfFreedom) {
  static const std::map<int, double> kTable = {
      {1, 10.828}, {5, 20.515}, {9, 27.877}, {25, 52.620}, {35, 66.619}};
  return kTable.at(degreesOfFreedom);
}

double chiSquare(const std::vector<long>& observed, const std::vector<double>& probabilities) {
  long total = 0;
  for (const long o : observed) total += o;
  double statistic = 0.0;
  for (size_t i = 0; i < observed.size(); ++i) {
    const double expected = probabilities[i] * static_cast<double>(total);
    const double diff = static_cast<double>(observed[i]) - expected;
    statistic += diff * diff / expected;
  }
  return statistic;
}

class Seeded : public ::testing::Test {
 protected:
  void SetUp() override { m_random.setSeed(20261218); }
  FixedClock m_clock{43200.5f};
  RandomSource m_random{m_clock};
  testing::RecordingMessages m_messages;
};

using RandomBetweenWeights = Seeded;

TEST_F(RandomBetweenWeights, EndValuesOfOneToSixComeUpHalfAsOften) {
  std::vector<long> counts(6, 0);
  for (int i = 0; i < 1000000; ++i) {
    const int16_t v = RandomBetween(m_random, 1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[static_cast<size_t>(v - 1)];
  }
  const double statistic = chiSquare(counts, {0.1, 0.2, 0.2, 0.2, 0.2, 0.1});
  RecordProperty("chi_square", std::to_string(statistic));
  EXPECT_LT(statistic, chiSquareCritical001(5))
      << "1..6 counts " << ::testing::PrintToString(counts);
}

using BlockShuffle = Seeded;

// A block of 4 with two groups has six arrangements of two 1s and two 2s; the shuffle must make
// them equally likely, and reseeding before every block (within one clock tick here) must not
// make blocks repeat one another.
TEST_F(BlockShuffle, SixOrdersOfATwoGroupBlockOfFourAreEquallyLikely) {
  RandomizationSettings settings;
  settings.GroupNames = {"T", "C"};
  settings.Columns = 1;  // printing order equals block order
  BlockBuilder builder(settings, m_random, m_messages);
  std::map<std::vector<int16_t>, long> orders;
  for (int i = 0; i < 60000; ++i) {
    builder.BuildSequenceArr(i + 1, 4);
    ++orders[builder.groups()];
  }
  ASSERT_EQ(orders.size(), 6u);
  std::vector<long> counts;
  for (const auto& [order, count] : orders) {
    EXPECT_EQ(std::count(order.begin(), order.end(), 1), 2);
    counts.push_back(count);
  }
  const double statistic = chiSquare(counts, std::vector<double>(6, 1.0 / 6.0));
  RecordProperty("chi_square", std::to_string(statistic));
  EXPECT_LT(statistic, chiSquareCritical001(5)) << ::testing::PrintToString(counts);
}

using RandomSizesOf = Seeded;

// "6,6,8": positions weigh 1/4, 1/2, 1/4, so 6 (two positions) is drawn three times as often
// as 8.
TEST_F(RandomSizesOf, SixSixEightDrawsSixThreeTimesAsOftenAsEight) {
  std::vector<long> counts(2, 0);  // 6, 8
  const BlockSizeContext context{32000, 2, m_random, m_messages};
  for (int round = 0; round < 12; ++round) {
    BlockSchedule schedule;
    ASSERT_TRUE(BuildArr("6,6,8", context, schedule));
    for (size_t b = 1; b < schedule.size(); ++b) {
      ASSERT_TRUE(schedule[b] == 6 || schedule[b] == 8) << schedule[b];
      ++counts[schedule[b] == 6 ? 0 : 1];
    }
  }
  ASSERT_GT(counts[0] + counts[1], 50000);
  const double statistic = chiSquare(counts, {0.75, 0.25});
  RecordProperty("chi_square", std::to_string(statistic));
  RecordProperty("draws_of_6_and_8", std::to_string(counts[0]) + " " + std::to_string(counts[1]));
  EXPECT_LT(statistic, chiSquareCritical001(1))
      << "sixes " << counts[0] << ", eights " << counts[1];
}

using RandomCodeCharacters = Seeded;

// Every alphabet's two end characters at half the weight of the others.
TEST_F(RandomCodeCharacters, EndCharactersOfEachAlphabetHaveHalfWeight) {
  struct Case {
    AlphaNumKind kind;
    std::string alphabet;
  };
  const Case cases[] = {
      {AlphaNumKind::Alpha, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {AlphaNumKind::Numeric, "0123456789"},
      {AlphaNumKind::Mixed, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  const AlphaNumTable table = BuildAlphaNumChar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alphabet);
    std::vector<long> counts(c.alphabet.size(), 0);
    for (int i = 0; i < 100000; ++i) {
      const std::string code = GetRandomCode(c.kind, 10, m_random, table);
      ASSERT_EQ(code.size(), 10u);
      for (const char ch : code) {
        const size_t at = c.alphabet.find(ch);
        ASSERT_NE(at, std::string::npos) << "character " << ch;
        ++counts[at];
      }
    }
    const double d = static_cast<double>(c.alphabet.size() - 1);
    std::vector<double> probabilities(c.alphabet.size(), 1.0 / d);
    probabilities.front() = probabilities.back() = 0.5 / d;
    const int degrees = static_cast<int>(c.alphabet.size()) - 1;
    const double statistic = chiSquare(counts, probabilities);
    RecordProperty("chi_square_" + std::to_string(degrees + 1) + "_characters",
                   std::to_string(statistic));
    EXPECT_LT(statistic, chiSquareCritical001(degrees)) << ::testing::PrintToString(counts);
  }
}

}  // namespace
}  // namespace sortilex
