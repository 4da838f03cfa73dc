// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "engine/RandomList.h"
#include "engine/RandomizationSettings.h"
#include "output/ListingRecord.h"
#include "output/Listings.h"

namespace sortilex {

/// A listing file of a kind.
struct ListingFile {
  std::string path;
  ListingFormat format;
};

/// A list as one generation made it, with the confirmed settings it was made from (the whole
/// list's schedule) and how to make it again. Every listing, table, record and report of the
/// list is rendered from this one value.
struct MadeList {
  RandomList list;
  RandomizationSettings settings;
  RecordInputs record;
};

/// Subjects per distinct group name of a list, in order of first occurrence.
std::vector<std::pair<std::string, int>> groupCounts(const RandomList& list);

}  // namespace sortilex
