// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "engine/MessageSink.h"

namespace sortilex {

inline constexpr const char* kRunsTestNotComputable = "Insufficient memory to perform statistics";
/// The largest value the test can give (1 / sqrt(2 pi)), reached at z = 0.
inline constexpr double kRunsTestMaxValue = 0.398942280401433;

/// Positions of a block below its mean (category 0) and at or above it (category 1).
struct RunsTestCounts {
  int32_t c0 = 0;
  int32_t c1 = 0;
};

/// The category counts of a block exactly as GetRandomness forms them. They depend only on
/// which group numbers occur how often, not on their order.
RunsTestCounts runsTestCounts(std::span<const int16_t> intArr);

/// Whether the test can be computed for c0 and c1 positions of category 0 and 1.
bool runsTestComputable(int32_t c0, int32_t c1);

/// The test's value for a number of runs and the two category counts, computed exactly as
/// GetRandomness does; only for computable counts.
float runsTestValue(int32_t runs, int32_t c0, int32_t c1);

/// The runs test about the mean of a block's group numbers (position 1 is intArr[0]).
/// Returns 0 and shows kRunsTestNotComputable when the test cannot be computed.
float GetRandomness(std::span<const int16_t> intArr, MessageSink& messages);

}  // namespace sortilex
