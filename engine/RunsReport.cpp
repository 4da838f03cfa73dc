// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RunsReport.h"

#include <charconv>

namespace sortilex {

// Turns runs test P values into report text: runsTestReport passes its values through
// formatPValue, which rounds, trims zeros and puts in the caller's separator.
std::string formatPValue(float value, std::string_view decimalPoint) {
  // Not printf: the desktop program runs under the user's locale, whose decimal point may be ",".
  char buf[64];
  const auto written =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 4);
  std::string text(buf, written.ptr);
  if (text == "-0.0000") text = "0.0000";
  const size_t point = text.find('.');
  // Infinity and not-a-number print without a point, so they only get the separator appended.
  if (point == std::string::npos) return text + std::string(decimalPoint);
  // "0.0500" is cut to "0.05"; "1.0000" stops at the point.
  size_t end = text.size();
  while (end > point + 1 && text[end - 1] == '0') --end;
  return text.substr(0, point) + std::string(decimalPoint) +
         text.substr(point + 1, end - point - 1);
}

std::string runsTestReport(float minPValue, float maxPValue, std::string_view decimalPoint) {
  // Compared unrounded, so values that print alike can still give two lines.
  if (minPValue == maxPValue) {
    return "P value of Runs test = " + formatPValue(minPValue, decimalPoint);
  }
  return "Runs test:\r\nMinimum P value = " + formatPValue(minPValue, decimalPoint) +
         "\r\nMaximum P value = " + formatPValue(maxPValue, decimalPoint);
}

}  // namespace sortilex
