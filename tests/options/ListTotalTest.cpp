// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/ListTotal.h"

#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/RandomSource.h"
#include "options/BlockSizes.h"
#include "tests/support/RecordingMessages.h"

namespace sortilex {
namespace {

// Checks the forecast of how many subjects a list will have, made from the block settings without
// drawing anything, and the sentence that shows it. Fixed cases pin the smallest and largest total
// for each block option; real drawings over many seeds then confirm that the same bounds are both
// kept and reached. The helper puts the sizes text into the equal-size field for that option and
// into the unequal-size field for the others.
RandomizationSettings settingsFor(BlockOptionKind option, int16_t n, int16_t groups,
                                  const std::string& sizes) {
  RandomizationSettings s;
  s.prBlockOption = option;
  s.SampleSize = n;
  s.NumberOfGroups = groups;
  (option == BlockOptionKind::EqualSize ? s.prEqBlockSize : s.prUnEqBlockSize) = sizes;
  return s;
}

// An empty total means that the settings make no list. The drawing test leaves it empty because it
// asks listTotalFor() for the bounds.
struct TotalCase {
  BlockOptionKind option;
  int16_t n;
  int16_t groups;
  std::string sizes;
  std::optional<ListTotal> total;
};

TEST(ListTotalTest, TotalsFollowTheWayTheScheduleIsBuilt) {
  using K = BlockOptionKind;
  // For sizes 4 and 6 with 13 subjects, totals are even: the first to reach 13 is 14, and the last
  // one short of it is 12, which a 6 takes to 18. The equal size " 4.4 " counts as 4, so 10
  // subjects need 3 blocks.
  const TotalCase cases[] = {
      {K::OnlyOneBlock, 12, 3, "", ListTotal{12, 12}},
      // N div b + 1 blocks: a sample size that is a multiple of b still gets one more block.
      {K::EqualSize, 8, 2, "4", ListTotal{12, 12}},
      {K::EqualSize, 12, 2, "4", ListTotal{16, 16}},
      {K::EqualSize, 10, 2, " 4.4 ", ListTotal{12, 12}},
      {K::EqualSize, 8190, 2, "4", ListTotal{8192, 8192}},
      {K::EqualSize, 8, 3, "4", std::nullopt},  // not divisible: OK refuses it
      {K::EqualSize, 8, 2, "0", std::nullopt},
      {K::EqualSize, 8, 2, "40000", std::nullopt},
      // Totals of 4 and 6 below 12 end at 10, which a 6 can follow; 12 itself can be reached.
      {K::RandomSizesOf, 12, 2, "4,6", ListTotal{12, 16}},
      {K::RandomSizesOf, 13, 2, "4, 6", ListTotal{14, 18}},
      {K::RandomSizesOf, 5, 2, "6-6,6", ListTotal{6, 6}},
      {K::RandomSizesOf, 12, 2, "4,5", std::nullopt},
      {K::RandomSizesOf, 12, 2, "", std::nullopt},
      {K::RandomSizesOf, 12, 2, "4,x", std::nullopt},
      // q = 10, multipliers 2 to 3: totals past 10 start at 11, the last not past 10 is 10.
      {K::RandomBlockSize, 20, 2, "", ListTotal{22, 26}},
      {K::RandomBlockSize, 1, 4, "", ListTotal{4, 4}},
      {K::OnlyOneBlock, 0, 2, "", std::nullopt},
  };
  for (const TotalCase& c : cases) {
    const auto total = listTotalFor(settingsFor(c.option, c.n, c.groups, c.sizes));
    const std::string what = std::to_string(static_cast<int>(c.option)) +
                             " N=" + std::to_string(c.n) + " \"" + c.sizes + "\"";
    // Both must agree on whether there is a total before either is dereferenced below; if both are
    // empty, the case is done.
    ASSERT_EQ(total.has_value(), c.total.has_value()) << what;
    if (!total) continue;
    EXPECT_EQ(total->fewest, c.total->fewest) << what;
    EXPECT_EQ(total->most, c.total->most) << what;
  }
}

// The bounds are those of the real drawings: every drawn total lies within them, and both ends
// come up.
TEST(ListTotalTest, DrawnSchedulesStayWithinTheBoundsAndReachBoth) {
  using K = BlockOptionKind;
  // Sizes 3, 9 and 12 with 23 subjects give multiples of 3: the smallest total is 24, and the
  // largest is 21 + 12 = 33.
  const TotalCase cases[] = {
      {K::RandomSizesOf, 12, 2, "4,6", {}},
      {K::RandomSizesOf, 23, 3, "3,9,12", {}},
      {K::RandomBlockSize, 20, 2, "", {}},
      {K::RandomBlockSize, 47, 3, "", {}},
  };
  for (const TotalCase& c : cases) {
    const RandomizationSettings s = settingsFor(c.option, c.n, c.groups, c.sizes);
    const auto total = listTotalFor(s);
    ASSERT_TRUE(total) << c.n;
    FixedClock clock;
    RandomSource random(clock);
    testing::RecordingMessages messages;
    const BlockSizeContext context{s.SampleSize, s.NumberOfGroups, random, messages};
    // Start values at the far ends, so that the first sum replaces both.
    int64_t fewest = INT64_MAX;
    int64_t most = 0;
    // Fixed seeds make the outcome repeatable, and 3000 of them leave room for the rarer drawings
    // that end at a bound.
    for (uint64_t seed = 1; seed <= 3000; ++seed) {
      random.setSeed(seed);
      BlockSchedule schedule;
      if (c.option == K::RandomSizesOf) {
        // The typed sizes need their spaces removed first, and the builder can refuse them, hence
        // the check. The other builder takes no text.
        ASSERT_TRUE(BuildArr(RemoveSpaces(c.sizes), context, schedule));
      } else {
        SetForRandomBlockSize(context, schedule);
      }
      int64_t sum = 0;
      // Skips the leading 0. The sum is 64 bits wide, so adding up the 16-bit sizes can't
      // overflow.
      for (size_t i = 1; i < schedule.size(); ++i) sum += schedule[i];
      fewest = std::min(fewest, sum);
      most = std::max(most, sum);
    }
    // Equality does two jobs: a drawing outside the bounds would break it, and so would a bound
    // that no drawing reached.
    EXPECT_EQ(fewest, total->fewest) << c.n;
    EXPECT_EQ(most, total->most) << c.n;
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST(ListTotalTest, TheCountLineSaysWhatGenerateWillDo) {
  // A strata count of 0 stands for a list without factors. Equal bounds are shown as one number,
  // different ones as a range. The limit splits the rest: 4 × 8192 = 32768 is certain to be
  // refused, while 1000 × 30 still fits and 1000 × 40 doesn't, so that refusal depends on the
  // drawing.
  const std::tuple<int64_t, std::optional<ListTotal>, std::string> cases[] = {
      {0, ListTotal{12, 12}, "No factors: one list of 12 subjects."},
      {0, ListTotal{12, 16}, "No factors: one list of 12 to 16 subjects."},
      {24, ListTotal{12, 12}, "24 strata × 12 subjects = 288 subjects"},
      {2, ListTotal{12, 16}, "2 strata × 12 to 16 subjects = 24 to 32 subjects"},
      {4, ListTotal{8192, 8192},
       "4 strata × 8192 subjects = 32768 subjects; a list holds at most 32767, so Generate will "
       "refuse it."},
      {1000, ListTotal{30, 40},
       "1000 strata × 30 to 40 subjects = 30000 to 40000 subjects; a list holds at most 32767, "
       "so Generate refuses a drawing that passes it."},
      {3, std::nullopt,
       "The block options make no list yet: the count follows once they are valid."},
  };
  for (const auto& [strata, total, text] : cases) EXPECT_EQ(listCountText(strata, total), text);
}

}  // namespace
}  // namespace sortilex
