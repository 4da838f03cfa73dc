#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/BlockWalk.h"
#include "engine/RandomizationSettings.h"
#include "strata/Strata.h"

namespace sortilex {

/// The distinct group names of the settings' rows 1 to NumberOfGroups, in order of first
/// occurrence: group number n names the n-th of them ("A, A, B": A is 1, B is 2).
std::vector<std::string> distinctGroupNames(const RandomizationSettings& settings);

/// One subject of a list, in list order.
struct SubjectRow {
  int stratum = 0;                           // 1 to S; 0 when the list has no strata
  const std::vector<int>* levels = nullptr;  // the stratum's level (0-based) of each factor
  int block = 0;                             // the walk's block number: restarts in each stratum
  int blockSize = 0;
  int position = 0;  // 1 to blockSize
  int subject = 0;   // 1, 2, ... over the whole list
  std::string_view code;
  int groupNumber = 0;  // of the distinct group names
  std::string_view group;
};

/// The block walk's events of one or more walks (one per stratum, each after beginStratum)
/// turned into subjects in list order. The walk announces each block in printing order, so the
/// cells are put back into list order when the block ends; then every subject of the block is
/// handed to subjectRow. Raises SortilexError on events that are no walk of these settings.
class SubjectRows : public ListingSink {
 public:
  /// Reads Columns and the group names now.
  SubjectRows(const RandomizationSettings& settings, const Stratification& strata);

  /// Starts stratum 1 to S: the blocks walked from here on belong to it. Raises Subscript out
  /// of range for another number.
  void beginStratum(int stratum);
  /// The walk's announcement of a stratum: beginStratum(stratum).
  void beginStratum(int stratum, const std::string& label) final;

  void blockStart(int blockNumber) final;
  void cell(int column, std::string_view code, std::string_view groupName) final;
  void blankCell(int column) final;
  void newRow() final;
  void blockEnd(int blockNumber, bool lastBlock) final;

  const std::vector<std::string>& groupNames() const { return m_groupNames; }
  const Stratification& strata() const { return m_strata; }

 protected:
  virtual void subjectRow(const SubjectRow& row) = 0;
  /// After the rows of a block: where a writer hands its buffer on.
  virtual void blockDone() {}

 private:
  struct PrintedCell {
    bool blank = false;
    std::string code;
    int groupNumber = 0;
  };

  Stratification m_strata;  // a copy: a temporary may be passed
  int16_t m_columns;
  std::vector<std::string> m_groupNames;  // distinct
  int m_stratum = 0;
  std::vector<int> m_levels;
  int m_subjects = 0;
  std::vector<PrintedCell> m_cells;
};

}  // namespace sortilex
