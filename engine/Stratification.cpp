// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Stratification.h"

#include <cstdint>

#include "util/SortilexError.h"

namespace sortilex {

// Treats a stratum number as mixed-radix digits, one per factor: strataCount multiplies the level
// counts, levelsOf splits a number into level indexes, and label turns those into names.
int64_t Stratification::strataCount() const {
  int64_t count = 1;
  for (const StratumFactor& factor : factors) {
    const int64_t levels = static_cast<int64_t>(factor.levels.size());
    // Tested by division before multiplying, since signed overflow is undefined; the zero test
    // guards that division.
    if (levels != 0 && count > INT64_MAX / levels) return INT64_MAX;  // only unchecked factors
    count *= levels;
  }
  return count;
}

std::vector<int> Stratification::levelsOf(int stratum) const {
  const int64_t count = strataCount();
  if (stratum < 1 || stratum > count) throw subscriptError("Stratification");
  std::vector<int> levels(factors.size());
  int64_t rest = stratum - 1;
  // The last factor is the lowest digit, so it comes off first: with 2 and 3 levels, stratum 4
  // leaves 3, giving level 0 of the second factor, then 1 of the first.
  for (size_t f = factors.size(); f-- > 0;) {
    const int64_t n = static_cast<int64_t>(factors[f].levels.size());
    levels[f] = static_cast<int>(rest % n);
    rest /= n;
  }
  return levels;
}

std::string Stratification::label(int stratum) const {
  const std::vector<int> levels = levelsOf(stratum);
  std::string text =
      "Stratum " + std::to_string(stratum) + " of " + std::to_string(strataCount()) + ":";
  for (size_t f = 0; f < factors.size(); ++f) {
    text += f == 0 ? " " : ", ";
    text += factors[f].name + " = " + factors[f].levels[static_cast<size_t>(levels[f])].name;
  }
  return text;
}

int Stratification::dataAccessGroupFactor() const {
  // If several factors are marked, the first one wins.
  for (size_t f = 0; f < factors.size(); ++f) {
    if (factors[f].dataAccessGroup) return static_cast<int>(f);
  }
  return -1;
}

}  // namespace sortilex
