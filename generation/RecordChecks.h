#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/RandomizationSettings.h"
#include "output/ListingRecord.h"

namespace sortilex {

/// A well-formed member of a record whose value disagrees with the list made again from the
/// record, or with another member.
struct RecordDisagreement {
  std::string member;
  std::string recorded;  // what the member says, as printed (escaped)
  std::string expected;  // what the list or the other member gives
  std::string message() const;
};

/// What the list made again from a record gives, to hold the record's members against.
struct RegeneratedFacts {
  const std::string& bytes;                                // the listing's bytes
  const std::vector<std::pair<std::string, int>>& counts;  // subjects per distinct group name
};

/// The first member that disagrees: the program's name; the settings text's seed (none, or
/// another than the seed member) and its form (the settings text this program writes for the
/// inputs it holds); and, with the list made again, the listing's size and the counts.
/// Nothing when every member agrees.
std::optional<RecordDisagreement> recordDisagreement(const ListingRecord& record,
                                                     const RegeneratedFacts* list);

/// For a REDCap table: what its codes mean as the record's settings state them (settings as the
/// list was made again from them), one line each: every group's code and name, and every
/// factor's field and the codes and names of its levels, names escaped for printing.
std::vector<std::string> redcapMappingLines(const RandomizationSettings& settings);

}  // namespace sortilex
