// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

  bool operator==(const StratumLevel&) const = default;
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

  bool operator==(const StratumFactor&) const = default;
};

/// The strata of a list: every combination of one level of each factor, the first factor
/// varying slowest. Without factors the list has no strata.
struct Stratification {
  std::vector<StratumFactor> factors;

  bool operator==(const Stratification&) const = default;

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

}  // namespace sortilex
