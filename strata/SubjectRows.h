// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RandomList.h"
#include "engine/RandomizationSettings.h"
#include "strata/Strata.h"

namespace sortilex {

/// The distinct group names of the settings' rows 1 to NumberOfGroups, in order of first
/// occurrence: group number n names the n-th of them ("A, A, B": A is 1, B is 2).
std::vector<std::string> distinctGroupNames(const RandomizationSettings& settings);

/// One subject of a list, in list order.
struct SubjectRow {
  int stratum = 0;                           // 1 to S; 0 when the list has no strata
  const std::vector<int>* levels = nullptr;  // the stratum's level (0-based) of each factor
  int block = 0;                             // the walk's block number: restarts in each stratum
  int blockSize = 0;
  int position = 0;  // 1 to blockSize
  int subject = 0;   // 1, 2, ... over the whole list
  std::string_view code;
  int groupNumber = 0;  // of the distinct group names
  std::string_view group;
};

/// The distinct group names of a list's rows, in order of first occurrence.
std::vector<std::string> distinctGroupNames(const RandomList& list);

/// Hands every subject of a list to visit, in list order, stratum after stratum.
void forEachSubjectRow(const RandomList& list, const std::function<void(const SubjectRow&)>& visit);

}  // namespace sortilex
