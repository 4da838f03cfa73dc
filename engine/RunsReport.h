// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace sortilex {

/// A value with the pattern "0.####": at least one digit before the separator, at most four
/// after it, rounded, trailing zeros dropped, the separator written even when no decimals follow
/// (1 gives "1." with "." as separator).
std::string formatPValue(float value, std::string_view decimalPoint);

/// The report after a generation with the runs test on: one line when both values are equal,
/// else "Runs test:" with the minimum and the maximum, lines joined by CR LF.
std::string runsTestReport(float minPValue, float maxPValue, std::string_view decimalPoint);

}  // namespace sortilex
