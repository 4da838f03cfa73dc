#include "engine/BlockWalk.h"

#include <bit>
#include <utility>

#include "engine/Numbers.h"
#include "engine/RunsTest.h"
#include "util/SortilexError.h"

namespace sortilex {

namespace {

// RandomBetween(1, B) - 1 for the shuffle's hot loop: the same uniform value, the same exact
// product and the same rounding half to even, with the 16-bit checks done once per round.
// Adding 2^52 rounds the product (below 2^31) to an integer, which then fills the low bits of
// the sum's mantissa.
inline uint32_t drawIndex(RandomSource& random, double span) {
  constexpr double kRound = 4503599627370496.0;
  const double shifted = span * static_cast<double>(random.next()) + kRound;
  return static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted));
}

std::string blockLabel(int blockNumber, int16_t size) {
  return "block " + std::to_string(blockNumber) + " (" + std::to_string(size) +
         (size == 1 ? " subject)" : " subjects)");
}

}  // namespace

int16_t GetIntName(const std::vector<std::string>& groupNames, std::string_view name) {
  for (size_t k = 0; k < groupNames.size(); ++k) {
    if (groupNames[k] == name) return static_cast<int16_t>(k + 1);
  }
  return 0;
}

int16_t RaiseToLimit(int16_t n, int16_t columns) {
  if (columns < 1) throw invalidPropertyValueError("RaiseToLimit");
  if (n % columns == 0) return n;
  return checkedMul16(intDiv(n, columns) + 1, columns, "RaiseToLimit");
}

void shuffleGroups(std::span<int16_t> block, RandomSource& random) {
  const int64_t size = static_cast<int64_t>(block.size());
  if (size > 32767) throw overflowError("BuildSequenceArr");
  const int64_t count = 10 * size * size;
  if (count > 2147483647) throw overflowError("BuildSequenceArr");
  const auto transpositions = static_cast<int32_t>(count);
  const double span = static_cast<double>(size - 1);
  int16_t* const data = block.data();
  for (int32_t t = 0; t < transpositions; ++t) {
    const uint32_t a = drawIndex(random, span);
    const uint32_t b = drawIndex(random, span);
    std::swap(data[a], data[b]);
  }
}

BlockBuilder::BlockBuilder(RandomizationSettings& settings, RandomSource& random,
                           MessageSink& messages)
    : m_settings(settings), m_random(random), m_messages(messages) {
  // Equal names count as the first group of that name; looked up once, not per round.
  const auto& names = settings.GroupNames;
  m_runsValues.assign(names.size() + 1, 0);
  for (size_t g = 1; g <= names.size(); ++g) m_runsValues[g] = GetIntName(names, names[g - 1]);
}

void BlockBuilder::BuildSequenceArr(int blockNumber, int16_t B) {
  if (B < 1) throw subscriptError("BuildSequenceArr");
  const int16_t groupCount = m_settings.NumberOfGroups;
  if (groupCount < 1 || m_settings.GroupNames.size() < static_cast<size_t>(groupCount)) {
    throw subscriptError("BuildSequenceArr");
  }
  m_block.resize(B);
  int16_t j = 1;
  for (int16_t i = 0; i < B; ++i) {
    m_block[i] = j;
    if (++j > groupCount) j = 1;
  }
  shuffle();
  if (m_settings.PerformRuns) runsTestRounds(blockNumber);
  layOut(B);
}

void BlockBuilder::shuffle() {
  m_random.reseed();
  shuffleGroups(m_block, m_random);
}

void BlockBuilder::runsTestRounds(int blockNumber) {
  const auto size = static_cast<int16_t>(m_block.size());
  m_intArr.resize(m_block.size());
  const auto fillIntArr = [this] {
    for (size_t i = 0; i < m_block.size(); ++i) m_intArr[i] = m_runsValues[m_block[i]];
  };
  fillIntArr();
  // The composition of a block never changes with its order: a block whose test cannot be
  // computed now never can, so it is abandoned after its one message instead of repeating it.
  const RunsTestCounts counts = runsTestCounts(m_intArr);
  const bool computable = runsTestComputable(counts.c0, counts.c1);
  for (int round = 1;; ++round) {
    m_settings.PValue = GetRandomness(m_intArr, m_messages);
    if (m_settings.PValue > m_settings.SigLevel) break;
    if (!computable) {
      throw SortilexError("The runs test cannot be computed for " + blockLabel(blockNumber, size) +
                              ", so the list was not completed. Use larger blocks, give the "
                              "groups different names, or switch the runs test off.",
                          kErrGenerationAbandoned, "BuildSequenceArr");
    }
    if (round >= kMaxRunsTestRounds) {
      throw SortilexError(
          "The runs test failed " + std::to_string(kMaxRunsTestRounds) + " shuffles of " +
              blockLabel(blockNumber, size) +
              ", so the list was not completed. Lower the level of significance, use larger "
              "blocks, or switch the runs test off.",
          kErrGenerationAbandoned, "BuildSequenceArr");
    }
    shuffle();
    fillIntArr();
  }
  if (m_settings.PValue > m_settings.MaxPValue) m_settings.MaxPValue = m_settings.PValue;
  if (m_settings.PValue < m_settings.MinPValue) m_settings.MinPValue = m_settings.PValue;
}

void BlockBuilder::layOut(int16_t B) {
  const int16_t columns = m_settings.Columns;
  const int16_t R = RaiseToLimit(B, columns);
  const int32_t rows = R / columns;
  m_printGroups.assign(R, 0);
  m_printEntries.assign(R, 0);
  // The grid is filled column by column and read row by row.
  for (int32_t c = 1; c <= rows; ++c) {
    for (int32_t r = 0; r < columns; ++r) {
      const int32_t entry = r * rows + c;
      if (entry > B) continue;
      const int32_t k = (c - 1) * columns + r;
      m_printGroups[k] = m_block[entry - 1];
      m_printEntries[k] = static_cast<int16_t>(entry);
    }
  }
}

void WalkBlocks(RandomizationSettings& settings, const SubjectCodes& codes, RandomSource& random,
                MessageSink& messages, ListingSink& listing) {
  BlockBuilder builder(settings, random, messages);
  const BlockSchedule& schedule = settings.Schedule;
  const int blockCount = static_cast<int>(schedule.size()) - 1;
  int16_t subjectCount = 0;
  for (int b = 1; b <= blockCount; ++b) {
    const int16_t size = schedule[b];
    // A block needs arrays of 1 to its size.
    if (size < 1) throw subscriptError("WalkBlocks");
    listing.blockStart(b);
    const int16_t offset = subjectCount;
    builder.BuildSequenceArr(b, size);
    const auto& groups = builder.groups();
    const auto& entries = builder.entries();
    int column = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
      if (++column > settings.Columns) {
        column = 1;
        listing.newRow();
      }
      if (entries[k] == 0) {
        listing.blankCell(column);
        continue;
      }
      subjectCount = checkedAdd16(subjectCount, 1, "WalkBlocks");
      const size_t subject = static_cast<size_t>(offset) + entries[k];
      if (subject >= codes.size()) throw subscriptError("WalkBlocks");
      listing.cell(column, codes[subject], settings.GroupNames[groups[k] - 1]);
    }
    listing.blockEnd(b, b == blockCount);
  }
}

}  // namespace sortilex
