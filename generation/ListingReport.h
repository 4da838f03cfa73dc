#pragma once

#include <optional>
#include <string>

#include "engine/RandomizationSettings.h"
#include "output/ListingRecord.h"
#include "report/AllocationList.h"
#include "report/BalanceFigures.h"
#include "report/ReportPage.h"

namespace sortilex {

/// The report's name beside a listing: the listing's full name plus ".report.htm".
std::string reportPathFor(const std::string& listingPath);

/// The figures of a list; simulated expectations are drawn from a stream fixed by the list
/// seed, so the same list always gets the same report.
BalanceFigures listFigures(const AllocationList& list, uint64_t seed);

/// The inputs section of a report: a summary of the settings, the seed, the versions and the
/// listing's SHA-256 (empty when the list went to no file).
ReportInputs reportInputs(const RandomizationSettings& settings, uint64_t seed,
                          const std::string& listingPath);

/// Writes the report page beside a listing file, atomically; raises SortilexError.
void writeListingReport(const std::string& listingPath, const ReportInputs& inputs,
                        const AllocationList& list, const BalanceFigures& figures);

/// Writes the figures as JSON to a file (atomically) or, for "-", to out; raises SortilexError.
void writeFiguresJson(const std::string& path, const BalanceFigures& figures, std::ostream& out);

}  // namespace sortilex
