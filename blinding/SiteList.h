// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "engine/RandomList.h"
#include "engine/Stratification.h"

namespace sortilex {

/// The site list: what the staff who enrol subjects may see. Subjects in list order with their
/// allocation numbers (codes), stratum after stratum; no group name and nothing that marks a
/// block's end. The strata definition gives the factor and level names of a stratified list;
/// it must be the one the list was made with (Subscript out of range otherwise). Write errors
/// are the stream's.

/// CSV (RFC 4180, CR LF, UTF-8 without byte order mark): "stratum" and one column per factor
/// (headed by its name, holding the level's name) when stratified, then "subject" and
/// "allocation_number". A CSV file has no title line: its first record is its header.
void writeSiteListCsv(std::ostream& out, const RandomList& list, const Stratification& strata);

/// An HTML page: the title as a heading when set, then one table per stratum (under the
/// stratum's heading) of subject and allocation number, every text escaped.
void writeSiteListHtml(std::ostream& out, const RandomList& list, std::string_view title);

/// Text in fixed columns, CR LF: the title and an empty line when set, then each stratum's
/// heading, column headings and rows.
void writeSiteListText(std::ostream& out, const RandomList& list, std::string_view title);

inline constexpr std::string_view kUnblindingKeyLine = "Unblinding key: restricted";

/// The heading that marks a listing as the unblinding key, for HtmlListing::setHeading and
/// TextListing::setHeading (the key is the ordinary listing under it; a CSV key is the
/// ordinary CSV listing).
std::string unblindingKeyHtmlHeading();
std::string unblindingKeyTextHeading();

}  // namespace sortilex
