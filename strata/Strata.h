#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sortilex {

inline constexpr int kMaxFactors = 8;
inline constexpr int kMinLevels = 2;
inline constexpr int kMaxLevels = 50;
inline constexpr int kMaxStrata = 1000;
/// The most subjects one list holds, over all its strata.
inline constexpr int kMaxListSubjects = 32767;
/// The longest REDCap field name and choice code.
inline constexpr size_t kMaxRedcapNameLength = 100;

/// One level of a stratification factor; an empty code stands for the default, the level's
/// position (1, 2, ...).
struct StratumLevel {
  std::string name;
  std::string code;
};

/// A stratification factor. The field name is the factor's field in REDCap (may be empty when
/// no REDCap table is made). The data access group factor goes into REDCap's
/// redcap_data_access_group column instead of a field of its own, its codes being the groups'
/// IDs.
struct StratumFactor {
  std::string name;
  std::string fieldName;
  bool dataAccessGroup = false;
  std::vector<StratumLevel> levels;
};

/// The strata of a list: every combination of one level of each factor, the first factor
/// varying slowest. Without factors the list has no strata.
struct Stratification {
  std::vector<StratumFactor> factors;

  bool stratified() const { return !factors.empty(); }
  /// The product of the level counts (1 without factors); never overflows for the factors the
  /// validation lets through, nor for 8 factors of 50 levels.
  int64_t strataCount() const;
  /// The level (0-based) of each factor in stratum 1 to strataCount(); raises Subscript out of
  /// range for another number.
  std::vector<int> levelsOf(int stratum) const;
  /// "Stratum 3 of 6: Site = B, Sex = F".
  std::string label(int stratum) const;
  /// The index of the factor marked as the data access group, or -1.
  int dataAccessGroupFactor() const;
};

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
