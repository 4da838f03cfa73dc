// SPDX-License-Identifier: GPL-3.0-or-later
#include "strata/SubjectRows.h"

#include <algorithm>

#include "util/SortilexError.h"

namespace sortilex {

// Flattens a list's blocks into one row per subject and numbers the groups by distinct name. Group
// rows that share a name share a number, given in order of first occurrence, so both overloads
// must keep that order for codes to match.
std::vector<std::string> distinctGroupNames(const RandomizationSettings& settings) {
  std::vector<std::string> names;
  // A negative NumberOfGroups counts as 0, and names beyond that number are ignored.
  const size_t rows = std::min(settings.GroupNames.size(),
                               static_cast<size_t>(std::max<int16_t>(settings.NumberOfGroups, 0)));
  for (size_t row = 0; row < rows; ++row) {
    const std::string& name = settings.GroupNames[row];
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::vector<std::string> distinctGroupNames(const RandomList& list) {
  std::vector<std::string> names;
  for (const std::string& name : list.groupNames) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

void forEachSubjectRow(const RandomList& list,
                       const std::function<void(const SubjectRow&)>& visit) {
  const std::vector<std::string> names = distinctGroupNames(list);
  // Group row (1 to G) to its distinct number.
  std::vector<int> distinct(list.groupNames.size() + 1, 0);
  for (size_t row = 1; row <= list.groupNames.size(); ++row) {
    // Names {"A", "B", "A"} give distinct {0, 1, 2, 1}; entry 0 is filler.
    distinct[row] = static_cast<int>(
        std::find(names.begin(), names.end(), list.groupNames[row - 1]) - names.begin() + 1);
  }
  static const std::vector<int> kNoLevels;
  // One row is reused for all visits, so a visitor must copy what it wants to keep.
  SubjectRow row;
  for (const ListBlock& block : list.blocks) {
    // Strata are 0-based in the blocks and 1-based in the rows; 0 means unstratified.
    row.stratum = list.stratified() ? block.stratum + 1 : 0;
    row.levels = list.stratified() ? &list.strata[static_cast<size_t>(block.stratum)].levels
                                   : &kNoLevels;
    row.block = block.number;
    row.blockSize = block.size();
    for (int e = 0; e < block.size(); ++e) {
      const int16_t group = block.groups[static_cast<size_t>(e)];
      // Thrown before this subject's visit, but earlier subjects have been visited by then.
      if (group < 1 || static_cast<size_t>(group) >= distinct.size()) {
        throw subscriptError("SubjectRows");
      }
      row.position = e + 1;
      row.subject = block.firstSubject + e;
      row.code = list.codes.at(static_cast<size_t>(row.subject));
      row.groupNumber = distinct[static_cast<size_t>(group)];
      row.group = names[static_cast<size_t>(row.groupNumber - 1)];
      visit(row);
    }
  }
}

}  // namespace sortilex
