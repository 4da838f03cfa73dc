#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "engine/BlockWalk.h"
#include "engine/Clock.h"
#include "engine/SubjectCodes.h"
#include "strata/StratumSeed.h"
#include "strata/SubjectRows.h"
#include "tests/support/RecordingMessages.h"

namespace sortilex::testing {

/// Two-group settings with one block schedule, sequential numeric codes of length 3.
inline RandomizationSettings walkSettings(std::vector<std::string> names,
                                          std::vector<int16_t> blocks, int16_t columns) {
  RandomizationSettings settings;
  settings.NumberOfGroups = static_cast<int16_t>(names.size());
  settings.GroupNames = std::move(names);
  settings.Columns = columns;
  settings.CodeAlphaNum = AlphaNumKind::Numeric;
  settings.CodeSeqRandom = SeqRandomKind::Sequential;
  settings.CodeLength = 3;
  settings.Schedule = emptyBlockSchedule();
  settings.Schedule.insert(settings.Schedule.end(), blocks.begin(), blocks.end());
  return settings;
}

/// Feeds every sink the walk of each stratum in turn, as a stratified list is made: the
/// schedule in every stratum, codes running on over the strata, stream k from stratum k's
/// seed. Without factors, one walk from the list seed itself.
inline void walkStrata(RandomizationSettings& settings, const Stratification& strata, uint64_t seed,
                       std::vector<SubjectRows*> sinks) {
  class Fan : public ListingSink {
   public:
    explicit Fan(std::vector<SubjectRows*> sinks) : m_sinks(std::move(sinks)) {}
    void blockStart(int n) override {
      for (ListingSink* s : m_sinks) s->blockStart(n);
    }
    void cell(int c, std::string_view code, std::string_view group) override {
      for (ListingSink* s : m_sinks) s->cell(c, code, group);
    }
    void blankCell(int c) override {
      for (ListingSink* s : m_sinks) s->blankCell(c);
    }
    void newRow() override {
      for (ListingSink* s : m_sinks) s->newRow();
    }
    void blockEnd(int n, bool last) override {
      for (ListingSink* s : m_sinks) s->blockEnd(n, last);
    }

   private:
    std::vector<SubjectRows*> m_sinks;
  } fan(sinks);
  const int strataCount = static_cast<int>(strata.strataCount());
  const int perStratum = SumArr(settings.Schedule);
  int offset = 0;
  for (int k = 1; k <= strataCount; ++k) {
    if (strata.stratified()) {
      for (SubjectRows* s : sinks) s->beginStratum(k);
    }
    SubjectCodes codes{""};
    for (int s = 1; s <= perStratum; ++s) codes.push_back(ZeroPad(std::to_string(offset + s), 3));
    offset += perStratum;
    FixedClock clock;
    RandomSource random(clock);
    random.setSeed(strata.stratified() ? stratumSeed(seed, static_cast<uint32_t>(k)) : seed);
    RecordingMessages messages;
    WalkBlocks(settings, codes, random, messages, fan);
  }
}

/// The records of CSV text without quoted fields, split at commas; the CR LF ends are checked.
inline std::vector<std::vector<std::string>> plainCsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      rows.push_back({"<no CR LF>"});
      break;
    }
    std::vector<std::string> fields;
    std::stringstream line(text.substr(start, end - start));
    std::string field;
    while (std::getline(line, field, ',')) fields.push_back(field);
    rows.push_back(fields);
    start = end + 2;
  }
  return rows;
}

}  // namespace sortilex::testing
