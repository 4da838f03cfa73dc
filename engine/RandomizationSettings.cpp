// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RandomizationSettings.h"

#include "engine/Numbers.h"

namespace sortilex {

// The running sum is checked at each step, so {0, 32767, 1, -1} raises although its total fits.
int16_t SumArr(const std::vector<int16_t>& list) {
  int16_t sum = 0;
  for (size_t i = 1; i < list.size(); ++i) sum = checkedAdd16(sum, list[i], "SumArr");
  return sum;
}

}  // namespace sortilex
