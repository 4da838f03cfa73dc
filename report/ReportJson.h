// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

#include "report/BalanceFigures.h"

namespace sortilex {

/// The report's figures as JSON (UTF-8, members in the order of the report).
std::string reportJson(const BalanceFigures& figures);
void writeReportJson(std::ostream& out, const BalanceFigures& figures);

}  // namespace sortilex
