// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BlockWalk.h"
#include "engine/Clock.h"
#include "engine/SubjectCodes.h"
#include "strata/StratumSeed.h"
#include "engine/RandomList.h"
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

/// The list of each stratum's walk in turn, as a stratified list is made: the schedule in
/// every stratum, codes running on over the strata, stream k from stratum k's seed. Without
/// factors, one walk from the list seed itself.
inline RandomList strataList(const RandomizationSettings& settings, const Stratification& strata,
                             uint64_t seed) {
  const int strataCount = static_cast<int>(strata.strataCount());
  const int perStratum = SumArr(settings.Schedule);
  SubjectCodes codes{""};
  for (int s = 1; s <= perStratum * strataCount; ++s) codes.push_back(ZeroPad(std::to_string(s), 3));
  FixedClock clock;
  std::vector<std::unique_ptr<RandomSource>> streams;
  std::vector<WalkPart> parts;
  for (int k = 1; k <= strataCount; ++k) {
    streams.push_back(std::make_unique<RandomSource>(clock));
    streams.back()->setSeed(strata.stratified() ? stratumSeed(seed, static_cast<uint32_t>(k))
                                                : seed);
    parts.push_back(WalkPart{settings.Schedule, streams.back().get(),
                             strata.stratified() ? strata.label(k) : std::string(),
                             strata.stratified() ? strata.levelsOf(k) : std::vector<int>{}});
  }
  RecordingMessages messages;
  return makeRandomList(settings, seed, codes, parts, strata.stratified(), messages, nullptr);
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
