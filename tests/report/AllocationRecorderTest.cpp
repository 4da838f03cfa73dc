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
    groups[std::string(code)] = std::string(group);
  }
  void blankCell(int) override {}
  void newRow() override {}
  void blockEnd(int, bool) override {}
  std::map<std::string, std::string> groups;
};

class BothSinks : public ListingSink {
 public:
  BothSinks(ListingSink& a, ListingSink& b) : m_a(a), m_b(b) {}
  void blockStart(int n) override { m_a.blockStart(n), m_b.blockStart(n); }
  void cell(int c, std::string_view code, std::string_view group) override {
    m_a.cell(c, code, group);
    m_b.cell(c, code, group);
  }
  void blankCell(int c) override { m_a.blankCell(c), m_b.blankCell(c); }
  void newRow() override { m_a.newRow(), m_b.newRow(); }
  void blockEnd(int n, bool last) override { m_a.blockEnd(n, last), m_b.blockEnd(n, last); }

 private:
  ListingSink& m_a;
  ListingSink& m_b;
};

TEST(AllocationRecorder, RecordsTheWalkInSubjectOrder) {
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
    settings.Schedule.insert(settings.Schedule.end(), c.sizes.begin(), c.sizes.end());
    FixedClock clock(1234.5f);
    RandomSource random(clock);
    testing::RecordingMessages messages;
    const SubjectCodes codes = CreateCodeArr(settings, random, BuildAlphaNumChar());
    AllocationRecorder recorder(settings);
    CodeToGroup truth;
    BothSinks both(recorder, truth);
    WalkBlocks(settings, codes, random, messages, both);

    const AllocationList& list = recorder.list();
    EXPECT_EQ(list.groupNames, c.names);
    ASSERT_EQ(list.blocks.size(), c.sizes.size());
    auto expected = truth.groups.begin();
    for (size_t b = 0; b < c.sizes.size(); ++b) {
      ASSERT_EQ(list.blocks[b].size(), c.sizes[b]);
      for (const int16_t row : list.blocks[b].groupRows) {
        ASSERT_NE(expected, truth.groups.end());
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
        EXPECT_GT(*list.blocks[b].runsPValue, settings.SigLevel);
      }
    }
    // Every block holds its balanced-fill counts, which the figures insist on.
    std::mt19937_64 generator(1);
    EXPECT_NO_THROW(computeBalanceFigures(list, generator));
  }
}

TEST(AllocationRecorder, BlocksBelongToTheCurrentStratum) {
  RandomizationSettings settings;
  settings.GroupNames = {"A", "B"};
  settings.Columns = 2;
  AllocationRecorder recorder(settings);
  const auto block = [&](int n) {
    recorder.blockStart(n);
    recorder.cell(1, "1", "A");
    recorder.cell(2, "2", "B");
    recorder.blockEnd(n, false);
  };
  recorder.beginStratum("Sex = F");
  block(1);
  block(2);
  recorder.beginStratum("Sex = M");
  block(1);
  const AllocationList& list = recorder.list();
  ASSERT_EQ(list.strata.size(), 2u);
  EXPECT_EQ(list.blocks[0].stratum, 0);
  EXPECT_EQ(list.blocks[1].stratum, 0);
  EXPECT_EQ(list.blocks[2].stratum, 1);
}

}  // namespace
}  // namespace sortilex
