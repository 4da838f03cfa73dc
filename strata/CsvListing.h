// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RandomList.h"
#include "engine/Stratification.h"
#include "strata/SubjectRows.h"

namespace sortilex {

/// How the CSV listing writes its text fields. Guarded, the current form, follows RFC 4180 and
/// keeps spreadsheets from reading a name as a formula. Release110 is the form of 1.1.0 (no
/// leading quote, a TAB left unquoted), kept so that listings of its records still verify.
enum class CsvForm { Guarded, Release110 };

/// Appends one field of an RFC 4180 record: as it is, or in double quotes with its quotes
/// doubled when it holds a comma, a quote, a CR, an LF or (not in Release110) a TAB. Bytes are
/// copied unchanged (UTF-8 in, UTF-8 out).
void appendCsvField(std::string& line, std::string_view field, CsvForm form = CsvForm::Guarded);

/// Whether a spreadsheet could take a text starting this way for a formula or a number: "=",
/// "+", "-", "@", TAB, CR or NUL first.
bool startsLikeAFormula(std::string_view text);

/// Appends a text field (a name): in the Guarded form one that startsLikeAFormula gets a
/// leading "'", which spreadsheets show as text; then as appendCsvField.
void appendCsvText(std::string& line, std::string_view text, CsvForm form = CsvForm::Guarded);

/// One record: the fields joined by commas, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);
/// One record of text fields (appendCsvText in the form given), ended by CR LF: a header that
/// holds names.
std::string csvTextRecord(const std::vector<std::string>& texts, CsvForm form = CsvForm::Guarded);

/// The CSV listing: UTF-8 without byte order mark, CR LF, a header and one row per subject in
/// list order. Columns: "stratum" and one per factor (headed by its name, holding the level's
/// name) only when the list is stratified, then "block", "block_size", "position", "subject",
/// "code", "group_number", "group". Names and codes are text fields (appendCsvText). Write
/// errors are the stream's.
void writeCsvListing(std::ostream& out, const RandomList& list, const Stratification& strata,
                     CsvForm form = CsvForm::Guarded);

}  // namespace sortilex
