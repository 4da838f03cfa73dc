#include "app/cli/RunsReport.h"

#include <cstdio>

namespace sortilex {

std::string formatPattern0Hash4(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value));
  std::string text = buffer;
  if (text == "-0.0000") text = "0.0000";
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

std::string runsTestReportText(float minPValue, float maxPValue) {
  if (minPValue == maxPValue) return "P value of Runs test = " + formatPattern0Hash4(minPValue);
  return "Runs test:\r\nMinimum P value = " + formatPattern0Hash4(minPValue) +
         "\r\nMaximum P value = " + formatPattern0Hash4(maxPValue);
}

}  // namespace sortilex
