// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/AllocationList.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/SubjectCodes.h"
#include "report/BalanceFigures.h"
#include "tests/support/RecordingMessages.h"

namespace sortilex {
namespace {

/// Group name of each subject, keyed by its code: sequential numeric codes sort in list order.
class CodeToGroup : public ListingSink {
 public:
  void blockStart(int) override {}
  void cell(int, std::string_view code, std::string_view group) override {
    // Cells arrive in printing order, across the columns; the map's sorting by code puts them back
    // in list order. The views are copied into strings the map owns.
    groups[std::string(code)] = std::string(group);
  }
  void blankCell(int) override {}
  void newRow() override {}
  void blockEnd(int, bool) override {}
  std::map<std::string, std::string> groups;
};

// Reads one generated list in two ways, through the printed walk and through allocationListOf, and
// expects the same group for each subject. The cases vary columns, block sizes, repeated names and
// the runs test.
TEST(AllocationListOf, ReadsTheMadeListInSubjectOrder) {
  struct Case {
    std::vector<std::string> names;
    int16_t columns;
    std::vector<int16_t> sizes;
    bool runs;
  };
  const Case cases[] = {
      {{"A", "B"}, 6, {7, 4, 12, 5}, false},
      {{"A", "B", "C"}, 3, {10, 9, 7}, true},  // 10 in 3 columns: 1 5 9 / 2 6 10 / 3 7 - / 4 8 -
      {{"Drug", "Drug", "Placebo"}, 4, {6, 9, 3}, true},
      {{"X", "Y"}, 1, {8, 6}, false},
      {{"X", "Y"}, 10, {4, 6}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns");
    RandomizationSettings settings;
    settings.NumberOfGroups = static_cast<int16_t>(c.names.size());
    settings.GroupNames = c.names;
    settings.Columns = c.columns;
    settings.CodeAlphaNum = AlphaNumKind::Numeric;
    settings.CodeLength = 3;
    settings.PerformRuns = c.runs;
    settings.SigLevel = 0.01f;
    settings.Schedule = emptyBlockSchedule();
    // The sizes are appended to what emptyBlockSchedule returns, not put in its place.
    settings.Schedule.insert(settings.Schedule.end(), c.sizes.begin(), c.sizes.end());
    FixedClock clock(1234.5f);
    RandomSource random(clock);
    testing::RecordingMessages messages;
    const SubjectCodes codes = CreateCodeArr(settings, random, BuildAlphaNumChar());
    const RandomList made = makeScheduleList(settings, codes, random, messages);
    CodeToGroup truth;
    walkList(made, settings.Columns, truth);

    const AllocationList list = allocationListOf(made);
    EXPECT_EQ(list.groupNames, c.names);
    ASSERT_EQ(list.blocks.size(), c.sizes.size());
    // This iterator runs on across the blocks and is not reset for each one: with sizes 10, 9 and
    // 7, the second block starts at the 11th code.
    auto expected = truth.groups.begin();
    for (size_t b = 0; b < c.sizes.size(); ++b) {
      ASSERT_EQ(list.blocks[b].size(), c.sizes[b]);
      for (const int16_t row : list.blocks[b].groupRows) {
        // Stops the test before the next line could read past the last code.
        ASSERT_NE(expected, truth.groups.end());
        // The walk gives names and the list gives row numbers, so the name is turned into its row
        // first. With Drug, Drug, Placebo, both Drug rows must come out as the one row GetIntName
        // returns.
        EXPECT_EQ(row, GetIntName(c.names, expected->second)) << expected->first;
        ++expected;
      }
      EXPECT_EQ(list.blocks[b].runsPValue.has_value(), c.runs);
    }
    if (c.runs) {
      // The value kept is the one the block was accepted with, i.e. that of its order.
      AllocationList again = list;
      recomputeRunsPValues(again);
      for (size_t b = 0; b < list.blocks.size(); ++b) {
        EXPECT_EQ(list.blocks[b].runsPValue, again.blocks[b].runsPValue) << b;
        // SigLevel is the bound an accepted block must exceed; equal is not enough.
        EXPECT_GT(*list.blocks[b].runsPValue, settings.SigLevel);
      }
    }
    // Every block holds its balanced-fill counts, which the figures insist on.
    std::mt19937_64 generator(1);
    EXPECT_NO_THROW(computeBalanceFigures(list, generator));
  }
}

TEST(AllocationListOf, BlocksBelongToTheirStratumAndRepeatedNamesToTheirFirstRow) {
  RandomList made;
  made.groupNames = {"A", "B", "A"};
  // Subjects count from 1, so index 0 holds an empty code. The third value of each block below is
  // its first subject: 1, 3 and 5 for blocks of two.
  made.codes = {"", "1", "2", "3", "4", "5", "6"};
  made.strata = {ListStratum{"Sex = F", {0}}, ListStratum{"Sex = M", {1}}};
  made.blocks = {ListBlock{0, 1, 1, {1, 2}, {}}, ListBlock{0, 2, 3, {3, 2}, {}},
                 ListBlock{1, 1, 5, {2, 3}, 0.5f}};
  const AllocationList list = allocationListOf(made);
  EXPECT_EQ(list.strata, (std::vector<std::string>{"Sex = F", "Sex = M"}));
  ASSERT_EQ(list.blocks.size(), 3u);
  EXPECT_EQ(list.blocks[0].stratum, 0);
  EXPECT_EQ(list.blocks[1].stratum, 0);
  EXPECT_EQ(list.blocks[2].stratum, 1);
  // The block was made with rows 3 and 2; row 3 is the second "A" and becomes row 1.
  EXPECT_EQ(list.blocks[1].groupRows, (std::vector<int16_t>{1, 2}));
  // The stored value is handed on as it is; 0.5 is exact in binary, so plain equality works.
  EXPECT_EQ(list.blocks[2].runsPValue, 0.5f);
  // Three blocks of two; the empty code at index 0 is not a subject.
  EXPECT_EQ(list.subjects(), 6);
}

}  // namespace
}  // namespace sortilex
