#pragma once

#include <string>

namespace sortilex {

/// A value with the pattern "0.####" and "." as separator: at least one digit before the
/// separator, at most four after it, rounded, trailing zeros dropped, the separator always
/// written (1 gives "1.").
std::string formatPattern0Hash4(float value);

/// The report after a generation with the runs test on: one line when both values are equal,
/// else "Runs test:" with the minimum and the maximum, lines joined by CR LF.
std::string runsTestReportText(float minPValue, float maxPValue);

}  // namespace sortilex
