// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RandomList.h"
#include "strata/SubjectRows.h"

namespace sortilex {

/// The column of REDCap's allocation table that holds a data access group's ID.
inline constexpr const char* kRedcapDataAccessGroupColumn = "redcap_data_access_group";
/// The column of a concealed allocation table: what a site sees instead of the group.
inline constexpr const char* kRedcapRandomizationNumberColumn = "redcap_randomization_number";

/// What a REDCap allocation table needs beside the list.
struct RedcapCodes {
  /// The REDCap field that the randomisation fills (the tool's --field).
  std::string randomisationField;
  /// One code per distinct group name, in order of first occurrence; a missing or empty one
  /// stands for the default, the group number.
  std::vector<std::string> groupCodes;
  /// Concealed allocation: each row also carries its subject's code as the randomization
  /// number.
  bool concealed = false;
};

/// The code of distinct group number n (1-based) as the tables write it.
std::string groupCode(const RedcapCodes& codes, int groupNumber);

/// The first fault of the codes that any list keeps in its settings, whether it becomes a
/// listing or REDCap tables: a factor field name used twice, more group codes than distinct
/// group names, a group code that is no REDCap choice code, two groups with one code (a
/// default counted as the group's number). nullopt when there is none.
std::optional<std::string> groupCodesProblem(const Stratification& strata,
                                             const std::vector<std::string>& groupNames,
                                             const std::vector<std::string>& groupCodes);

/// The refusal of a randomisation field name, naming it: not a REDCap field name, or one of
/// REDCap's own; nullopt for a usable one.
std::optional<std::string> randomisationFieldProblem(std::string_view field);

/// The first reason why the tables cannot be made, naming the bad field name or code, or
/// nullopt when they can: the factors' own problems (strataProblem), the randomisation field's
/// name (randomisationFieldProblem), a factor other than the data access group without a field
/// name, a data access group with a level left on its default code (REDCap's IDs are the
/// project's own numbers), a factor's field name equal to the randomisation field, and
/// groupCodesProblem.
std::optional<std::string> redcapTablesProblem(const Stratification& strata,
                                               const std::vector<std::string>& groupNames,
                                               const RedcapCodes& codes);

/// The refusal of a list whose subject codes cannot be a concealed table's randomization
/// numbers (one missing, not a REDCap choice code, or two equal), naming the subject; nullopt
/// when they can.
std::optional<std::string> randomizationNumbersProblem(const RandomList& list);

/// The header: the randomisation field, the field of every factor but the data access group in
/// factor order, then redcap_data_access_group when a factor is marked as it, then
/// redcap_randomization_number when the table is concealed.
std::vector<std::string> redcapHeader(const Stratification& strata, const RedcapCodes& codes);

/// PREFIX_development.csv or PREFIX_production.csv.
std::string redcapTablePath(const std::string& prefix, bool development);

/// One allocation table: RFC 4180 like the CSV listing (UTF-8 without byte order mark, CR LF),
/// the header, then one row per subject in list order, stratum after stratum, of raw codes:
/// the group's code, each factor's level code, the data access group's ID, and for a concealed
/// table the subject's code. Checked beforehand with redcapTablesProblem (and
/// randomizationNumbersProblem when concealed).
void writeRedcapTable(std::ostream& out, const RandomList& list, const Stratification& strata,
                      const RedcapCodes& codes);

}  // namespace sortilex
