#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Stratification.h"

namespace sortilex {

/// A level's code as it goes into a REDCap table: its own, or its position (1-based) by default.
std::string levelCode(const StratumFactor& factor, size_t level);

/// REDCap field names: lower-case ASCII letters, digits and underscores, starting with a
/// letter, at most 100 characters.
bool isRedcapFieldName(std::string_view name);

/// REDCap choice codes: a whole number (digits with an optional leading "-"), or a short text
/// of ASCII letters, digits and underscores, at most 100 characters. Nothing else (no blank,
/// comma or "|", which REDCap's choice lists use as separators).
bool isRedcapChoiceCode(std::string_view code);

/// A data access group's ID as REDCap's allocation table template shows it: digits only.
bool isDataAccessGroupId(std::string_view code);

/// The first reason why the factors cannot stratify a list, as a message; nullopt when they
/// can. Checks the counts, the names (none empty, no line break, none twice), the field names
/// and codes that are given, codes that would equal another level's, and that at most one
/// factor is the data access group.
std::optional<std::string> strataProblem(const Stratification& strata);

/// The refusal of a list of more than 32767 subjects, naming the product:
/// "6 strata × 6000 subjects = 36000 subjects; a list holds at most 32767." nullopt when the
/// list fits.
std::optional<std::string> strataSubjectsProblem(int64_t strata, int64_t subjectsPerStratum);

}  // namespace sortilex
