// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/GenerationCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/RunsTest.h"
#include "tests/support/RecordingMessages.h"

namespace sortilex {
namespace {

using testing::RecordingMessages;

// Two groups, numeric sequential codes long enough for anything, runs test off.
RandomizationSettings baseSettings(BlockSchedule schedule) {
  RandomizationSettings settings;
  // The number of groups is left at its default, so a case with other than two names must set
  // NumberOfGroups along with them.
  settings.GroupNames = {"Active", "Control"};
  settings.CodeAlphaNum = AlphaNumKind::Numeric;
  settings.CodeSeqRandom = SeqRandomKind::Sequential;
  // Five digits reach 99999, well above the 32767 subjects a list may have, so the code length
  // gets in the way only where a case shortens it.
  settings.CodeLength = 5;
  settings.Schedule = std::move(schedule);
  return settings;
}

BlockSchedule blocksOf(int16_t size, int count) {
  // The leading 0 is the filler that keeps blocks counted from 1; blocksOf(4, 5) is a schedule of
  // 20 subjects.
  BlockSchedule schedule = {0};
  schedule.insert(schedule.end(), count, size);
  return schedule;
}

// Each row starts from valid settings and changes only what its refusal needs. The message is
// searched for fragments, so its remaining wording is free to change.
struct Refusal {
  const char* name;
  std::function<void(RandomizationSettings&)> change;
  std::vector<std::string> mustContain;  // in the last message
  bool notComputableFirst;               // the runs test's own message comes first
};

const Refusal kRefusals[] = {
    {"total above 32767",
     [](auto& s) { s.Schedule = blocksOf(10, 3277); },
     {"32770 subjects", "32767"},
     false},
    {"block too large to shuffle",
     [](auto& s) {
       // The shuffle makes 10 * B * B swaps. For 14654 that is 2147397160, which still fits a
       // signed 32-bit count; for 14655 it is 2147690250, which does not.
       s.Schedule = {0, 14655};
     },
     {"14655 subjects", "14654"},
     false},
    {"numeric sequential code too long",
     [](auto& s) {
       s.CodeLength = 2;
       // The total counts, not the single block: 96 + 4 = 100 subjects, while two digits end at
       // 99.
       s.Schedule = {0, 96, 4};
     },
     {"100 subjects", "at least 3"},
     false},
    {"alpha sequential code too long",
     [](auto& s) {
       s.CodeAlphaNum = AlphaNumKind::Alpha;
       s.CodeLength = 1;
       // One letter has 26 values, yet 26 subjects are refused: sequential codes cannot use every
       // combination, just as two digits serve 99 subjects and not 100.
       s.Schedule = {0, 26};
     },
     {"26 subjects", "at least 2"},
     false},
    {"mixed sequential code too long",
     [](auto& s) {
       s.CodeAlphaNum = AlphaNumKind::Mixed;
       s.CodeLength = 2;
       s.Schedule = {0, 1296};
     },
     {"1296 subjects", "at least 3"},
     false},
    {"too few random numeric codes",
     [](auto& s) {
       s.CodeSeqRandom = SeqRandomKind::Random;
       s.CodeLength = 1;
       // Random codes may use every combination, 0 included, so one digit gives 10 codes and the
       // eleventh subject has none.
       s.Schedule = {0, 11};
     },
     {"only 10 different", "11 subjects", "at least 2"},
     false},
    {"too few random alpha codes",
     [](auto& s) {
       s.CodeSeqRandom = SeqRandomKind::Random;
       s.CodeAlphaNum = AlphaNumKind::Alpha;
       s.CodeLength = 2;
       // Two letters give 26 * 26 = 676 codes, fewer than the 4 * 170 = 680 subjects.
       s.Schedule = blocksOf(4, 170);
     },
     {"only 676 different", "680 subjects", "at least 3"},
     false},
    {"too few random mixed codes",
     [](auto& s) {
       s.CodeSeqRandom = SeqRandomKind::Random;
       s.CodeAlphaNum = AlphaNumKind::Mixed;
       s.CodeLength = 2;
       // Letters and digits together give 36 * 36 = 1296 codes, one short of the subjects here.
       s.Schedule = {0, 1297};
     },
     {"only 1296 different", "at least 3"},
     false},
    {"unknown code kind",
     [](auto& s) { s.CodeAlphaNum = static_cast<AlphaNumKind>(7); },
     {"kind of subject codes"},
     false},
    {"runs test on a block of two",
     [](auto& s) {
       s.PerformRuns = true;
       // The block of 4 comes first and can be tested, so the message has to name the later block
       // of 2.
       s.Schedule = {0, 4, 2};
     },
     {"block of 2 subjects", "larger blocks", "switch the runs test off"},
     true},
    {"runs test on a block of one",
     [](auto& s) {
       s.PerformRuns = true;
       s.Schedule = {0, 1};
     },
     {"block of 1 subject."},
     true},
    {"runs test with equal group names",
     [](auto& s) {
       s.PerformRuns = true;
       // Equal names count as one group, and a sequence of one group has no runs to test; larger
       // blocks would not help, so the advice is to use different names.
       s.GroupNames = {"Same", "Same"};
       s.Schedule = blocksOf(6, 3);
     },
     {"block of 6 subjects", "different names"},
     true},
    {"level above the largest value",
     [](auto& s) {
       s.PerformRuns = true;
       s.SigLevel = 0.4f;
       s.Schedule = blocksOf(8, 3);
     },
     {"No block", "0.4", "lower the level of significance"},
     false},
    // A block of 3 from two groups reaches at most 0.31; a block of 4 reaches the maximum.
    {"level above what a small block reaches",
     [](auto& s) {
       s.PerformRuns = true;
       s.SigLevel = 0.32f;
       s.Schedule = {0, 4, 4, 3};
     },
     {"block of 3 subjects", "0.32"},
     false},
};

TEST(CanGenerate, RefusesWhatCannotBeGenerated) {
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    // Fresh settings for each row keep one change from reaching the next.
    RandomizationSettings settings = baseSettings(blocksOf(4, 5));
    refusal.change(settings);
    RecordingMessages messages;
    EXPECT_FALSE(CanGenerate(settings, messages));
    // This has to stop the test on a mismatch, since the lines below read the first and the last
    // message.
    ASSERT_EQ(messages.texts().size(), refusal.notComputableFirst ? 2u : 1u);
    if (refusal.notComputableFirst) {
      EXPECT_EQ(messages.texts()[0], kRunsTestNotComputable);
    }
    for (const std::string& part : refusal.mustContain) {
      EXPECT_NE(messages.texts().back().find(part), std::string::npos) << messages.texts().back();
    }
  }
}

// Several rows sit exactly on the limits that the refusals step over, so the two tables together
// fix each of those limits from both sides.
TEST(CanGenerate, PassesWhatCanBeGenerated) {
  struct Pass {
    const char* name;
    std::function<void(RandomizationSettings&)> change;
  };
  const Pass passes[] = {
      {"plain", [](auto&) {}},
      {"largest list",
       [](auto& s) {
         // The two largest blocks that can be shuffled plus 3459 make exactly 32767 subjects, the
         // largest total.
         s.Schedule = {0, 14654, 14654, 3459};
       }},
      {"codes exactly long enough",
       [](auto& s) {
         s.CodeLength = 2;
         s.Schedule = {0, 99};
       }},
      {"random codes fill their space",
       [](auto& s) {
         s.CodeSeqRandom = SeqRandomKind::Random;
         s.CodeLength = 1;
         // Ten subjects use all ten one-digit codes; equality is allowed, only a shortage is
         // refused.
         s.Schedule = {0, 6, 4};
       }},
      {"runs test on at the usual level",
       [](auto& s) {
         s.PerformRuns = true;
         s.Schedule = {0, 4, 3, 5, 7, 100};
       }},
      {"runs test just below the maximum",
       [](auto& s) {
         s.PerformRuns = true;
         // Just under the largest value the test can give, while 0.4 is refused above.
         s.SigLevel = 0.398f;
         s.Schedule = {0, 4, 6, 10};
       }},
      {"runs test with three groups, two names equal",
       [](auto& s) {
         s.PerformRuns = true;
         s.NumberOfGroups = 3;
         // Two distinct names remain, so the test can still be computed, unlike with "Same" twice.
         s.GroupNames = {"X", "Y", "X"};
         s.Schedule = blocksOf(9, 2);
       }},
      {"runs test off with blocks of one", [](auto& s) { s.Schedule = blocksOf(1, 5); }},
      {"no blocks", [](auto& s) { s.Schedule = emptyBlockSchedule(); }},
  };
  for (const Pass& pass : passes) {
    SCOPED_TRACE(pass.name);
    RandomizationSettings settings = baseSettings(blocksOf(4, 5));
    pass.change(settings);
    RecordingMessages messages;
    EXPECT_TRUE(CanGenerate(settings, messages));
    // Settings that pass must do so silently, without even a warning.
    EXPECT_TRUE(messages.texts().empty());
  }
}

}  // namespace
}  // namespace sortilex
