// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SubjectCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "tests/engine/EngineTestSupport.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Checks how subject numbers and random draws become codes of digits, letters or both, and how
// settings that can't yield enough codes are refused. The conversions are tested alone, then
// through CreateCodeArr, which gets its settings from codeSettings and its draws from a
// RandomSource on a fixed or counting clock. Schedules and code arrays both start at index 1: {0,
// 6, 6} stands for twelve subjects, whose codes are at 1 to 12. The character table is built once
// and shared by the tests.
const AlphaNumTable kTable = BuildAlphaNumChar();

// Sets the four fields these tests vary and leaves the rest at their defaults. The schedule is
// taken by value and moved in, so a caller's table row keeps its own copy.
RandomizationSettings codeSettings(AlphaNumKind kind, SeqRandomKind seqRandom, int16_t length,
                                   BlockSchedule schedule) {
  RandomizationSettings settings;
  settings.CodeAlphaNum = kind;
  settings.CodeSeqRandom = seqRandom;
  settings.CodeLength = length;
  settings.Schedule = std::move(schedule);
  return settings;
}

TEST(SubjectCodes, AlphaNumCharsAreDigitsThenLetters) {
  // The position is the digit value in base 36, so A must be at 10 and Z at 35 for the mixed
  // conversions below to hold.
  EXPECT_EQ(std::string(kTable.begin(), kTable.end()), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(SubjectCodes, Conversions) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  // The length is a minimum: a longer result is kept whole, as in 676 with length 2 giving BAA.
  // Letters are base 26 with A as zero: 32767 = 1 * 17576 + 22 * 676 + 12 * 26 + 7 gives BWMH. In
  // base 36 it is 25 * 1296 + 10 * 36 + 7, hence PA7.
  const Case cases[] = {
      {ZeroPad("7", 3), "007"},
      {ZeroPad("12", 2), "12"},
      {ZeroPad("1234", 3), "1234"},
      {ConvertToABC(0, 1), "A"},
      {ConvertToABC(0, 3), "AAA"},
      {ConvertToABC(1, 3), "AAB"},
      {ConvertToABC(25, 2), "AZ"},
      {ConvertToABC(26, 2), "BA"},
      {ConvertToABC(675, 2), "ZZ"},
      {ConvertToABC(676, 2), "BAA"},
      {ConvertToABC(32767, 1), "BWMH"},
      {ConvertToABC123(0, 1, kTable), "0"},
      {ConvertToABC123(10, 3, kTable), "00A"},
      {ConvertToABC123(35, 3, kTable), "00Z"},
      {ConvertToABC123(36, 3, kTable), "010"},
      {ConvertToABC123(32767, 1, kTable), "PA7"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(CreateCodeArr, SequentialCodes) {
  struct Case {
    AlphaNumKind kind;
    int16_t length;
    BlockSchedule schedule;
    int subject;
    const char* code;
  };
  // The subject number itself is converted, so letter codes begin at AAB, not AAA, and subject 26
  // already needs BA.
  const Case cases[] = {
      {AlphaNumKind::Numeric, 4, {0, 12}, 1, "0001"},
      {AlphaNumKind::Numeric, 4, {0, 6, 6}, 12, "0012"},
      {AlphaNumKind::Numeric, 1, {0, 9}, 9, "9"},
      {AlphaNumKind::Numeric, 20, {0, 12}, 12, "00000000000000000012"},  // beyond the digits
      {AlphaNumKind::Alpha, 3, {0, 4}, 1, "AAB"},
      {AlphaNumKind::Alpha, 2, {0, 26}, 25, "AZ"},
      {AlphaNumKind::Alpha, 2, {0, 26}, 26, "BA"},
      {AlphaNumKind::Mixed, 3, {0, 36}, 10, "00A"},
      {AlphaNumKind::Mixed, 3, {0, 36}, 35, "00Z"},
      {AlphaNumKind::Mixed, 3, {0, 36}, 36, "010"},
  };
  FixedClock clock;
  RandomSource random(clock);
  for (const Case& c : cases) {
    const SubjectCodes codes = CreateCodeArr(
        codeSettings(c.kind, SeqRandomKind::Sequential, c.length, c.schedule), random, kTable);
    // Stops the test on a wrong size, since the next line indexes by subject.
    ASSERT_EQ(codes.size(), static_cast<size_t>(SumArr(c.schedule)) + 1);
    EXPECT_EQ(codes[c.subject], c.code);
    for (size_t s = 1; s < codes.size(); ++s) EXPECT_EQ(codes[s].size(), size_t(c.length));
  }
}

TEST(CreateCodeArr, RandomCodesFillAFullCodeSpaceWithoutRepeats) {
  struct Case {
    AlphaNumKind kind;
    int16_t subjects;
    const char* alphabet;
  };
  // With one character per code and as many subjects as characters, the one valid outcome is that
  // every character is used once, whatever the draws are.
  const Case cases[] = {
      {AlphaNumKind::Numeric, 10, "0123456789"},
      {AlphaNumKind::Alpha, 26, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {AlphaNumKind::Mixed, 36, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  FixedClock clock;
  RandomSource random(clock);
  for (const Case& c : cases) {
    const SubjectCodes codes = CreateCodeArr(
        codeSettings(c.kind, SeqRandomKind::Random, 1, {0, c.subjects}), random, kTable);
    // Starts after slot 0, which holds no code. The set drops repeats, so a duplicate would leave
    // it smaller than the alphabet.
    const std::set<std::string> distinct(codes.begin() + 1, codes.end());
    std::set<std::string> expected;
    for (const char* ch = c.alphabet; *ch; ++ch) expected.insert(std::string(1, *ch));
    EXPECT_EQ(distinct, expected);
  }
}

// The codes are those of the scan of all earlier codes, and every attempt, redraws included,
// reseeds first.
TEST(CreateCodeArr, RandomCodesMatchThePairwiseScanWithAReseedPerAttempt) {
  const RandomizationSettings settings =
      codeSettings(AlphaNumKind::Mixed, SeqRandomKind::Random, 2, {0, 300, 300, 100});
  testing::CountingClock clock;
  RandomSource random(clock);
  random.setSeed(99);
  const SubjectCodes codes = CreateCodeArr(settings, random, kTable);
  // The clock is read once per reseed, so its count is the number of reseeds CreateCodeArr caused.
  const int reseeds = clock.reads;

  testing::CountingClock replayClock;
  RandomSource replay(replayClock);
  replay.setSeed(99);
  SubjectCodes expected(701);
  int attempts = 0;
  for (int s = 1; s <= 700; ++s) {
    for (;;) {
      ++attempts;
      // The replay calls no reseed of its own, so matching codes require GetRandomCode to do it on
      // each attempt.
      expected[s] = GetRandomCode(AlphaNumKind::Mixed, 2, replay, kTable);
      // Searches the codes from 1 to s - 1. Including position s would find the new code itself
      // and loop forever.
      if (std::find(expected.begin() + 1, expected.begin() + s, expected[s]) ==
          expected.begin() + s) {
        break;
      }
    }
  }
  // Compares whole arrays, so slot 0 must be an empty string in both.
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(reseeds, attempts);
  EXPECT_GT(attempts, 700);  // 700 of 1296 codes: duplicates were drawn and redrawn
}

TEST(GetRandomCode, StaysInItsAlphabetWithHalfWeightEnds) {
  FixedClock clock;
  RandomSource random(clock);
  struct Case {
    AlphaNumKind kind;
    char first, last;
  };
  const Case cases[] = {{AlphaNumKind::Alpha, 'A', 'Z'},
                        {AlphaNumKind::Numeric, '0', '9'},
                        {AlphaNumKind::Mixed, '0', 'Z'}};
  for (const Case& c : cases) {
    std::map<char, int> counts;
    constexpr int kCodes = 4000;
    constexpr int kLength = 10;
    for (int i = 0; i < kCodes; ++i) {
      const std::string code = GetRandomCode(c.kind, kLength, random, kTable);
      ASSERT_EQ(code.size(), size_t(kLength));
      for (char ch : code) ++counts[ch];
    }
    // The + 1 takes in the last character, since find returns its position and the range excludes
    // its end.
    const std::string alphabet(std::find(kTable.begin(), kTable.end(), c.first),
                               std::find(kTable.begin(), kTable.end(), c.last) + 1);
    // Must come before the lookups below, because operator[] on a map adds an absent character
    // with a count of 0.
    ASSERT_EQ(counts.size(), alphabet.size());
    // The two ends together weigh as much as one inner character, so the total is shared by size -
    // 1. For digits that is 40000 / 9, about 4444 for each inner digit and 2222 for 0 and for 9.
    const double inner = double(kCodes) * kLength / (alphabet.size() - 1);
    EXPECT_NEAR(counts[c.first], inner / 2, inner * 0.1);
    EXPECT_NEAR(counts[c.last], inner / 2, inner * 0.1);
    EXPECT_NEAR(counts[alphabet[1]], inner, inner * 0.1);
  }
}

TEST(SmallestCodeLength, DigitsOfTheLastNumberOrTheSizeOfTheCodeSpace) {
  struct Case {
    AlphaNumKind kind;
    SeqRandomKind seqRandom;
    int32_t subjects;
    int16_t length;
  };
  using enum AlphaNumKind;
  constexpr SeqRandomKind kSeq = SeqRandomKind::Sequential;
  constexpr SeqRandomKind kRand = SeqRandomKind::Random;
  // Sequential codes must spell the last subject number, while random ones just need enough
  // combinations. So 26 subjects need two letters in sequence (BA) but one at random, and 36 * 36
  // = 1296 random mixed codes fit in two characters while 1297 need three.
  const Case cases[] = {
      {Numeric, kSeq, 1, 1},     {Numeric, kSeq, 9, 1},   {Numeric, kSeq, 10, 2},
      {Numeric, kSeq, 32767, 5}, {Alpha, kSeq, 25, 1},    {Alpha, kSeq, 26, 2},
      {Alpha, kSeq, 675, 2},     {Alpha, kSeq, 676, 3},   {Mixed, kSeq, 35, 1},
      {Mixed, kSeq, 36, 2},      {Numeric, kRand, 1, 1},  {Numeric, kRand, 10, 1},
      {Numeric, kRand, 11, 2},   {Alpha, kRand, 26, 1},   {Alpha, kRand, 27, 2},
      {Mixed, kRand, 1296, 2},   {Mixed, kRand, 1297, 3}, {Mixed, kRand, 32767, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smallestCodeLength(c.kind, c.seqRandom, c.subjects), c.length) << c.subjects;
  }
}

TEST(CreateCodeArr, CodesThatCannotBeMadeRaiseInsteadOfLooping) {
  FixedClock clock;
  RandomSource random(clock);
  struct Case {
    RandomizationSettings settings;
    int number;
  };
  // Eleven subjects can't share ten one-digit codes, so unlimited redrawing would never end;
  // subject 100 doesn't fit in two digits. The casts produce kinds that must be refused, and 30000
  // + 2768 is one more than a 16-bit sum can hold.
  const Case cases[] = {
      {codeSettings(AlphaNumKind::Numeric, SeqRandomKind::Random, 1, {0, 11}),
       kErrGenerationAbandoned},
      {codeSettings(AlphaNumKind::Numeric, SeqRandomKind::Sequential, 2, {0, 100}),
       kErrGenerationAbandoned},
      {codeSettings(static_cast<AlphaNumKind>(3), SeqRandomKind::Random, 2, {0, 4}),
       kErrInvalidPropertyValue},
      {codeSettings(AlphaNumKind::Alpha, static_cast<SeqRandomKind>(2), 2, {0, 4}),
       kErrInvalidPropertyValue},
      {codeSettings(AlphaNumKind::Alpha, SeqRandomKind::Sequential, 5, {0, 30000, 2768}),
       kErrOverflow},
  };
  for (const Case& c : cases) {
    try {
      CreateCodeArr(c.settings, random, kTable);
      ADD_FAILURE() << "no error";
    } catch (const SortilexError& error) {
      EXPECT_EQ(error.number(), c.number);
      // The overflow arises while the schedule is summed and keeps SumArr as its source on the way
      // out of CreateCodeArr.
      EXPECT_EQ(error.source(), c.number == kErrOverflow ? "SumArr" : "CreateCodeArr");
    }
  }
}

}  // namespace
}  // namespace sortilex
