// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/BlockWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "engine/RunsTest.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/RecordingListing.h"
#include "tests/support/RecordingMessages.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

using testing::CountingClock;
using testing::RecordingListing;
using testing::RecordingMessages;

RandomizationSettings groupSettings(std::vector<std::string> names, int16_t columns) {
  RandomizationSettings settings;
  // The count must be taken before the names are moved from on the next line, since a moved-from
  // vector has no guaranteed size.
  settings.NumberOfGroups = static_cast<int16_t>(names.size());
  settings.GroupNames = std::move(names);
  settings.Columns = columns;
  return settings;
}

// Zero stands for "nothing was raised". Exceptions of another type are not caught and fail the
// calling test.
int errorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const SortilexError& error) {
    return error.number();
  }
  return 0;
}

// Positions count from 1, which leaves 0 free for "not found". Case and trailing spaces matter,
// and of two equal names the earlier position is returned: "Placebo" gives 2, not 4.
TEST(GetIntName, FirstExactMatchOrZero) {
  const std::vector<std::string> names = {"Drug", "Placebo", "drug", "Placebo"};
  EXPECT_EQ(GetIntName(names, "Drug"), 1);
  EXPECT_EQ(GetIntName(names, "drug"), 3);
  EXPECT_EQ(GetIntName(names, "Placebo"), 2);
  EXPECT_EQ(GetIntName(names, "Drug "), 0);
  EXPECT_EQ(GetIntName(names, ""), 0);
}

// The result is the smallest multiple of the column count that is not below n, so 10 subjects in 3
// columns need 12 cells. 32761 in 10 columns would need 32770, which does not fit 16 bits, and
// zero columns have no multiple to reach; both raise.
TEST(RaiseToLimit, NextMultipleOfColumns) {
  struct Case {
    int16_t n, columns;
    int expected;  // 0: raises
  };
  const Case cases[] = {{10, 3, 12}, {12, 3, 12},        {7, 6, 12},     {7, 1, 7},
                        {1, 10, 10}, {32760, 10, 32760}, {32761, 10, 0}, {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " in " + std::to_string(c.columns));
    if (c.expected != 0) {
      EXPECT_EQ(RaiseToLimit(c.n, c.columns), c.expected);
    } else {
      EXPECT_THROW(RaiseToLimit(c.n, c.columns), SortilexError);
    }
  }
  // The table only checks that something is raised; here the number of the overflow is pinned.
  EXPECT_EQ(errorNumberOf([] { RaiseToLimit(32761, 10); }), kErrOverflow);
}

// The fast shuffle keeps exactly the sequence of draws of RandomBetween(1, B), a then b. With
// B - 1 a multiple of a power of two, exact halves come up often (B = 1025: one draw in 16384)
// and must go to the even position.
TEST(ShuffleGroups, SameDrawsAndSwapsAsRandomBetween) {
  // Size 1 is included although its swaps change nothing: the draws must still be consumed.
  for (const int16_t size : {1, 2, 7, 14, 15, 30, 257, 300, 1025}) {
    FixedClock clock;
    RandomSource fast(clock);
    RandomSource plain(clock);
    // Both sources share clock and seed, so they yield the same stream and any difference comes
    // from the way the shuffle uses it.
    fast.setSeed(size);
    plain.setSeed(size);
    std::vector<int16_t> block(size);
    std::iota(block.begin(), block.end(), 1);
    std::vector<int16_t> expected = block;
    shuffleGroups(block, fast);
    // A block of B entries gets 10 * B * B swaps of two draws each; for B = 7 that is 490 swaps
    // and 980 draws.
    for (int t = 0; t < 10 * size * size; ++t) {
      // The two draws stand in separate statements because the order of evaluation within one
      // call's arguments is not fixed, and a must take the earlier draw.
      const int16_t a = RandomBetween(plain, 1, size);
      const int16_t b = RandomBetween(plain, 1, size);
      std::swap(expected[a - 1], expected[b - 1]);
    }
    EXPECT_EQ(block, expected);
    // Equal next draws show that both used up the same number of values, which equal blocks alone
    // would not prove. A difference here would change the blocks that follow.
    EXPECT_EQ(fast.next(), plain.next());
  }
}

TEST(ShuffleGroups, CountBeyondThirtyTwoBitsIsAnOverflow) {
  FixedClock clock;
  RandomSource random(clock);
  // The contents do not matter, as the size alone must be refused.
  std::vector<int16_t> block(kMaxShuffleBlockSize + 1, 1);
  EXPECT_EQ(errorNumberOf([&] { shuffleGroups(block, random); }), kErrOverflow);
}

// Subjects left over after an even split go to the first groups: 7 among 3 groups gives 3, 2, 2,
// and 3 among 5 leaves the last two empty.
TEST(BuildSequenceArr, BalancedFillGivesEachGroupItsShare) {
  struct Case {
    int groups;
    int16_t size;
    std::vector<int> perGroup;
  };
  const Case cases[] = {
      {2, 7, {4, 3}}, {3, 7, {3, 2, 2}}, {4, 8, {2, 2, 2, 2}}, {5, 3, {1, 1, 1, 0, 0}}};
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (int g = 1; g <= c.groups; ++g) names.push_back("G" + std::to_string(g));
    // One column keeps the block free of blank cells. A blank has group 0, which the counting
    // below would turn into index -1 and an exception from at().
    RandomizationSettings settings = groupSettings(names, 1);
    FixedClock clock;
    RandomSource random(clock);
    RecordingMessages messages;
    BlockBuilder builder(settings, random, messages);
    builder.BuildSequenceArr(1, c.size);
    std::vector<int> counts(c.groups, 0);
    for (int16_t g : builder.groups()) ++counts.at(g - 1);
    EXPECT_EQ(counts, c.perGroup);
  }
}

// Subjects are numbered down the columns, but the cells are stored row by row. Ten in 3 columns
// make 4 rows: 1 to 4 fill the first column, 5 to 8 the second, 9 and 10 the third, so the first
// row reads 1, 5, 9 and the last two rows end in a blank.
TEST(BuildSequenceArr, PrintingOrderFillsColumnsFirst) {
  struct Case {
    int16_t size, columns;
    std::vector<int16_t> entries;  // 0: blank cell
  };
  const Case cases[] = {
      {10, 3, {1, 5, 9, 2, 6, 10, 3, 7, 0, 4, 8, 0}},
      {7, 6, {1, 3, 5, 7, 0, 0, 2, 4, 6, 0, 0, 0}},
      {6, 3, {1, 3, 5, 2, 4, 6}},
      {3, 5, {1, 2, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    RandomizationSettings settings = groupSettings({"A", "B"}, c.columns);
    FixedClock clock;
    RandomSource random(clock);
    RecordingMessages messages;
    BlockBuilder builder(settings, random, messages);
    builder.BuildSequenceArr(1, c.size);
    EXPECT_EQ(builder.entries(), c.entries);
    for (size_t k = 0; k < c.entries.size(); ++k) {
      // Groups and entries are parallel lists, so a blank must fall at the same index in both.
      EXPECT_EQ(builder.groups()[k] == 0, c.entries[k] == 0);
    }
  }
}

// With one column the block comes back as shuffled: one reseed, then one round on the
// balanced fill.
TEST(BuildSequenceArr, OneColumnKeepsTheShuffledOrder) {
  RandomizationSettings settings = groupSettings({"A", "B", "C"}, 1);
  CountingClock clock;
  RandomSource random(clock);
  random.setSeed(5);
  RecordingMessages messages;
  BlockBuilder builder(settings, random, messages);
  builder.BuildSequenceArr(1, 11);

  CountingClock replayClock;
  RandomSource replay(replayClock);
  replay.setSeed(5);
  // The balanced fill deals the groups out in turn, 1, 2, 3, 1 and so on, until 11 places are
  // taken.
  std::vector<int16_t> expected = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2};
  // The replay must reseed before it shuffles, as the builder does. The counting clock gives the
  // same reading each time, so both streams agree.
  replay.reseed();
  shuffleGroups(expected, replay);
  EXPECT_EQ(builder.groups(), expected);
  std::vector<int16_t> inOrder(11);
  std::iota(inOrder.begin(), inOrder.end(), 1);
  EXPECT_EQ(builder.entries(), inOrder);
  EXPECT_EQ(clock.reads, 1);
}

// A failed round reseeds and reshuffles the block as it stands; only accepted values move
// MinPValue and MaxPValue.
TEST(BuildSequenceArr, RunsTestRoundsReshuffleTheBlockAsItStands) {
  RandomizationSettings settings = groupSettings({"A", "B"}, 1);
  settings.PerformRuns = true;
  settings.SigLevel = 0.35f;  // only arrangements at the expected run count pass
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    CountingClock clock;
    RandomSource random(clock);
    random.setSeed(seed);
    RecordingMessages messages;
    // The settings are shared by all seeds, so both extremes go back to their starting values.
    // With 1 and 0 the first accepted value becomes minimum and maximum at once.
    settings.MinPValue = 1.0f;
    settings.MaxPValue = 0.0f;
    BlockBuilder builder(settings, random, messages);
    builder.BuildSequenceArr(1, 6);

    CountingClock replayClock;
    RandomSource replay(replayClock);
    replay.setSeed(seed);
    // The block is set up once, outside the loop: a failed round hands its arrangement on to the
    // next instead of going back to the balanced fill.
    std::vector<int16_t> block = {1, 2, 1, 2, 1, 2};
    float value = 0;
    do {
      replay.reseed();
      shuffleGroups(block, replay);
      value = GetRandomness(block, messages);
    } while (value <= settings.SigLevel);
    EXPECT_EQ(builder.groups(), block);
    // Each round reads the clock once, so equal counts mean equal numbers of rounds.
    EXPECT_EQ(clock.reads, replayClock.reads);
    EXPECT_EQ(settings.PValue, value);
    // With one block accepted, both extremes equal its value. A rejected round that leaked in
    // would pull the minimum down to the level or below.
    EXPECT_EQ(settings.MinPValue, value);
    EXPECT_EQ(settings.MaxPValue, value);
    EXPECT_TRUE(messages.texts().empty());
  }
}

// Equal names count as the first group of that name: with "X", "Y", "X" the runs test sees
// groups 1, 2, 1 and the block's mean is that of 1s and 2s.
TEST(BuildSequenceArr, RunsTestMapsEqualNamesToTheFirstGroup) {
  RandomizationSettings settings = groupSettings({"X", "Y", "X"}, 1);
  settings.PerformRuns = true;
  settings.SigLevel = 0.0f;  // every computable arrangement passes
  FixedClock clock;
  RandomSource random(clock);
  RecordingMessages messages;
  BlockBuilder builder(settings, random, messages);
  builder.BuildSequenceArr(1, 9);
  std::vector<int16_t> mapped;
  // Group 3 is the second "X". The builder's own list keeps the 3; only the runs test sees it as
  // 1.
  for (int16_t g : builder.groups()) mapped.push_back(g == 3 ? 1 : g);
  EXPECT_EQ(settings.PValue, GetRandomness(mapped, messages));
  // This guards the comparison above: if the unmapped groups gave the same value, that line would
  // prove nothing about the mapping.
  EXPECT_NE(settings.PValue, GetRandomness(builder.groups(), messages));
}

TEST(BuildSequenceArr, BlockThatCanNeverPassIsAbandonedAfterTheBackstop) {
  RandomizationSettings settings = groupSettings({"A", "B"}, 1);
  settings.PerformRuns = true;
  settings.SigLevel = 0.45f;  // above the largest value the test can give
  CountingClock clock;
  RandomSource random(clock);
  RecordingMessages messages;
  BlockBuilder builder(settings, random, messages);
  try {
    // The first argument is the block's number, used in the error text, and the second its size.
    builder.BuildSequenceArr(3, 4);
    // FAIL returns from the test instead of throwing, so the handler below does not swallow it.
    FAIL() << "not abandoned";
  } catch (const SortilexError& error) {
    EXPECT_EQ(error.number(), kErrGenerationAbandoned);
    EXPECT_NE(error.description().find("block 3 (4 subjects)"), std::string::npos);
    EXPECT_NE(error.description().find("level of significance"), std::string::npos);
  }
  // One reseed per round makes the clock count the number of rounds tried before giving up.
  EXPECT_EQ(clock.reads, kMaxRunsTestRounds);
  EXPECT_TRUE(messages.texts().empty());
  // No value was accepted, so both extremes still hold their starting values.
  EXPECT_EQ(settings.MinPValue, 1.0f);
  EXPECT_EQ(settings.MaxPValue, 0.0f);
}

TEST(BuildSequenceArr, BlockWhoseTestCannotBeComputedShowsTheMessageOnceThenStops) {
  struct Case {
    std::vector<std::string> names;
    int16_t size;
  };
  // The test cannot be computed for two subjects, for one, or when both groups share a name and so
  // count as a single group.
  const Case cases[] = {{{"A", "B"}, 2}, {{"A", "B"}, 1}, {{"Same", "Same"}, 6}};
  for (const Case& c : cases) {
    RandomizationSettings settings = groupSettings(c.names, 2);
    settings.PerformRuns = true;
    FixedClock clock;
    RandomSource random(clock);
    RecordingMessages messages;
    BlockBuilder builder(settings, random, messages);
    EXPECT_EQ(errorNumberOf([&] { builder.BuildSequenceArr(1, c.size); }), kErrGenerationAbandoned);
    // Exactly one message is expected: the builder stops at the first such result rather than
    // repeating it for each round up to the limit.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kRunsTestNotComputable});
    EXPECT_EQ(settings.PValue, 0.0f);
  }
}

TEST(WalkBlocks, DeliversBlocksInPrintingOrderWithTheSubjectsCodes) {
  RandomizationSettings settings = groupSettings({"A", "B"}, 3);
  // Index 0 of the schedule and of the codes is a filler, so blocks and subjects count from 1. The
  // second block carries on with S8, the code after the first block's seven.
  settings.Schedule = {0, 7, 4};
  SubjectCodes codes = {""};
  for (int s = 1; s <= 11; ++s) codes.push_back("S" + std::to_string(s));
  FixedClock clock;
  RandomSource random(clock);
  RecordingMessages messages;
  RecordingListing listing;
  WalkBlocks(settings, codes, random, messages, listing);

  // Strip the group names to compare the layout, and count them per block.
  std::vector<std::string> layout;
  std::map<std::string, int> perName[2];
  // The first "start" event raises this to 0, the index of the first block in perName.
  int block = -1;
  for (const std::string& event : listing.events) {
    if (event.rfind("start", 0) == 0) ++block;
    // Only cells with a subject carry a colon and a group name. The other events go into the
    // layout whole.
    const size_t colon = event.find(':');
    if (colon == std::string::npos) {
      layout.push_back(event);
      continue;
    }
    layout.push_back(event.substr(0, colon));
    ++perName[block][event.substr(colon + 1)];
  }
  // A "row" event stands between rows only; after the final row the block's "end" follows
  // directly, and the last block is marked "last".
  const std::vector<std::string> expected = {
      "start 1",   "cell 1 S1",  "cell 2 S4", "cell 3 S7",  "row",       "cell 1 S2",
      "cell 2 S5", "blank 3",    "row",       "cell 1 S3",  "cell 2 S6", "blank 3",
      "end 1",     "start 2",    "cell 1 S8", "cell 2 S10", "blank 3",   "row",
      "cell 1 S9", "cell 2 S11", "blank 3",   "end 2 last"};
  EXPECT_EQ(layout, expected);
  EXPECT_EQ(perName[0], (std::map<std::string, int>{{"A", 4}, {"B", 3}}));
  EXPECT_EQ(perName[1], (std::map<std::string, int>{{"A", 2}, {"B", 2}}));
}

TEST(WalkBlocks, RunsTestValuesOfAcceptedBlocksOnly) {
  RandomizationSettings settings = groupSettings({"A", "B", "C"}, 6);
  settings.PerformRuns = true;
  settings.SigLevel = 0.3f;
  settings.Schedule = {0};
  // The sizes run through 6, 9, 12 and 15, all multiples of 3, so the three groups get equal
  // shares in each block.
  for (int b = 0; b < 40; ++b) settings.Schedule.push_back(static_cast<int16_t>(6 + 3 * (b % 4)));
  // The extra element is the filler at index 0: 420 subjects need 421 codes.
  SubjectCodes codes(SumArr(settings.Schedule) + 1, "code");
  CountingClock clock;
  RandomSource random(clock);
  RecordingMessages messages;
  RecordingListing listing;
  WalkBlocks(settings, codes, random, messages, listing);
  // Forty blocks take at least one reseed each, so a higher count proves that some round was
  // rejected and the checks below mean something.
  EXPECT_GT(clock.reads, 40);  // some blocks needed more than one round
  EXPECT_GT(settings.MinPValue, settings.SigLevel);
  EXPECT_LE(settings.MinPValue, settings.MaxPValue);
  // The limit is narrowed to float because the settings store floats, and a rounded value could
  // otherwise lie just above the exact one.
  EXPECT_LE(settings.MaxPValue, static_cast<float>(kRunsTestMaxValue));
  EXPECT_GE(settings.PValue, settings.MinPValue);
  EXPECT_TRUE(messages.texts().empty());
}

TEST(WalkBlocks, BlocksThatCannotBeBuiltRaise) {
  struct Case {
    BlockSchedule schedule;
    int number;
  };
  // The list is made whole before any event: a block that cannot be built leaves no partial
  // listing, not even the blocks before it.
  const Case cases[] = {
      {{0, 0}, kErrSubscriptOutOfRange},
      {{0, 2, -1}, kErrSubscriptOutOfRange},
      {{0, kMaxShuffleBlockSize + 1}, kErrOverflow},
  };
  for (const Case& c : cases) {
    RandomizationSettings settings = groupSettings({"A", "B"}, 2);
    settings.Schedule = c.schedule;
    // There are codes enough for the largest block tried, so the error must come from the block
    // itself and not from a missing code.
    SubjectCodes codes(kMaxShuffleBlockSize + 2, "c");
    FixedClock clock;
    RandomSource random(clock);
    RecordingMessages messages;
    RecordingListing listing;
    EXPECT_EQ(errorNumberOf([&] { WalkBlocks(settings, codes, random, messages, listing); }),
              c.number);
    // This matters most for the schedule with a good block of 2 before the bad one: even that
    // first block must not reach the listing.
    EXPECT_TRUE(listing.events.empty());
  }
}

TEST(WalkBlocks, TooFewCodesIsASubscriptError) {
  RandomizationSettings settings = groupSettings({"A", "B"}, 2);
  settings.Schedule = {0, 4};
  // Four subjects need indices 1 to 4, but with the filler this list ends at 3.
  const SubjectCodes codes = {"", "S1", "S2", "S3"};
  FixedClock clock;
  RandomSource random(clock);
  RecordingMessages messages;
  RecordingListing listing;
  EXPECT_EQ(errorNumberOf([&] { WalkBlocks(settings, codes, random, messages, listing); }),
            kErrSubscriptOutOfRange);
}

}  // namespace
}  // namespace sortilex
