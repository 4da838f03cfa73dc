// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "report/AllocationList.h"
#include "report/BalanceFigures.h"

namespace sortilex {

/// How the list was made, as the report shows it; the caller formats every value.
struct ReportInputs {
  std::string listingName;  // the listing's file name; may be empty
  std::vector<std::string> settingsSummary;
  std::string seed;
  std::string programVersion;
  std::string generatorVersion;
  std::string listingSha256;
};

/// The report page: self-contained HTML (no script, no external file, system fonts) with the
/// inputs, the figures in tables and inline SVG plots, laid out for A4 when printed. Every
/// name is escaped as in the HTML listing.
void writeReportPage(std::ostream& out, const ReportInputs& inputs, const AllocationList& list,
                     const BalanceFigures& figures);

/// Fixed-point text of a value with at most `decimals` decimals, trailing zeros dropped;
/// independent of the process locale.
std::string reportNumber(double value, int decimals);

}  // namespace sortilex
