// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RunsTest.h"

#include <cmath>

namespace sortilex {

namespace {

// The mean as a 32-bit float: a 32-bit integer sum divided in double precision.
float blockMean(std::span<const int16_t> intArr) {
  int32_t sum = 0;
  for (const int16_t value : intArr) sum += value;
  return static_cast<float>(static_cast<double>(sum) / static_cast<double>(intArr.size()));
}

int categoryOf(int16_t value, float mean) { return static_cast<float>(value) < mean ? 0 : 1; }

}  // namespace

RunsTestCounts runsTestCounts(std::span<const int16_t> intArr) {
  RunsTestCounts counts;
  if (intArr.empty()) return counts;
  const float mean = blockMean(intArr);
  for (const int16_t value : intArr) {
    if (categoryOf(value, mean) == 0) {
      ++counts.c0;
    } else {
      ++counts.c1;
    }
  }
  return counts;
}

bool runsTestComputable(int32_t c0, int32_t c1) {
  return c0 > 0 && c1 > 0 && !(c0 == 1 && c1 == 1);
}

float runsTestValue(int32_t runs, int32_t c0, int32_t c1) {
  // Products and differences of counts in 32 bits (a block has at most 32767 positions, so
  // none of them leaves that width); the quotients in double precision.
  const int32_t n = c0 + c1;
  const int32_t twoC0C1 = 2 * c0 * c1;
  const float mu = static_cast<float>(static_cast<double>(twoC0C1) / n + 1.0);
  const double numerator = static_cast<double>(twoC0C1) * static_cast<double>(twoC0C1 - c0 - c1);
  const double denominator = static_cast<double>(n * n) * static_cast<double>(n - 1);
  const double sd = std::sqrt(numerator / denominator);
  const float z = static_cast<float>(
      (static_cast<double>(static_cast<float>(runs)) - static_cast<double>(mu)) / sd);
  const double zd = z;
  return static_cast<float>(std::exp(-zd * zd / 2.0) * kRunsTestMaxValue);
}

float GetRandomness(std::span<const int16_t> intArr, MessageSink& messages) {
  // An empty block has no mean: a failure of the computation, which yields 0 silently.
  if (intArr.empty()) return 0.0f;
  const float mean = blockMean(intArr);
  int32_t c0 = 0;
  int32_t c1 = 0;
  int32_t runs = 1;
  int previous = categoryOf(intArr[0], mean);
  for (const int16_t value : intArr) {
    const int category = categoryOf(value, mean);
    if (category != previous) ++runs;
    previous = category;
    if (category == 0) {
      ++c0;
    } else {
      ++c1;
    }
  }
  if (!runsTestComputable(c0, c1)) {
    messages.showMessage(kRunsTestNotComputable);
    return 0.0f;
  }
  const float value = runsTestValue(runs, c0, c1);
  return std::isfinite(value) ? value : 0.0f;
}

}  // namespace sortilex
