#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RandomList.h"
#include "engine/Stratification.h"
#include "strata/SubjectRows.h"

namespace sortilex {

/// Appends one field of an RFC 4180 record: as it is, or in double quotes with its quotes
/// doubled when it holds a comma, a quote, a CR or an LF. Bytes are copied unchanged (UTF-8 in,
/// UTF-8 out).
void appendCsvField(std::string& line, std::string_view field);

/// One record: the fields joined by commas, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

/// The CSV listing: UTF-8 without byte order mark, CR LF, a header and one row per subject in
/// list order. Columns: "stratum" and one per factor (headed by its name, holding the level's
/// name) only when the list is stratified, then "block", "block_size", "position", "subject",
/// "code", "group_number", "group". Write errors are the stream's.
void writeCsvListing(std::ostream& out, const RandomList& list, const Stratification& strata);

}  // namespace sortilex
