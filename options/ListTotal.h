// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/RandomizationSettings.h"

namespace sortilex {

/// How many subjects one list (one stratum's list) holds with the block options in force, known
/// before anything is drawn: one number where the block sizes are fixed, the smallest and the
/// largest total any drawing can give where they are drawn.
struct ListTotal {
  int64_t fewest = 0;
  int64_t most = 0;
  bool exact() const { return fewest == most; }
};

/// The total of one list for the settings' sample size, number of groups and block option with
/// its size texts, rounded up exactly as the schedule is built; nullopt when the options would
/// refuse the block sizes (or there is no sample size), so there is no list to count yet.
std::optional<ListTotal> listTotalFor(const RandomizationSettings& settings);

/// The line that counts the list the options make: "24 strata × 12 subjects = 288 subjects",
/// "No factors: one list of 12 to 18 subjects." (strata 0: no factors), with what Generate
/// does when the total passes the most a list holds.
std::string listCountText(int64_t strata, const std::optional<ListTotal>& perList);

}  // namespace sortilex
