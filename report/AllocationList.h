#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BlockWalk.h"
#include "engine/RandomizationSettings.h"

namespace sortilex {

/// One block of a list, its subjects in list order (subject order, not printing order).
struct AllocationBlock {
  /// Group row (1-based) of each subject. The walk delivers names only, so a name held by
  /// several rows is recorded as the first of them, as the runs test numbers it.
  std::vector<int16_t> groupRows;
  /// The runs test's value of the accepted order, when the test was on.
  std::optional<float> runsPValue;
  /// Index into AllocationList::strata; 0 when the list has no strata.
  int stratum = 0;

  int size() const { return static_cast<int>(groupRows.size()); }
};

/// An allocation list as the report reads it: the group-name rows of the settings (1 to G,
/// names possibly repeated) and the blocks in list order.
struct AllocationList {
  std::vector<std::string> groupNames;
  std::vector<AllocationBlock> blocks;
  /// Stratum labels in list order; empty when the list is not stratified.
  std::vector<std::string> strata;

  int subjects() const;
};

/// Builds an AllocationList from the block walk's events. The walk announces each block in
/// printing order (the block's column-by-column layout read row by row), so the recorder puts
/// the cells back into subject order when the block ends.
class AllocationRecorder : public ListingSink {
 public:
  /// Reads GroupNames and Columns now, and PValue at each block end when PerformRuns is on:
  /// then it holds the value of the order the block was accepted with.
  explicit AllocationRecorder(const RandomizationSettings& settings);

  /// Starts a stratum: blocks recorded from here on belong to it.
  void beginStratum(std::string label);
  /// The walk's stratum event: the same.
  void beginStratum(int stratum, const std::string& label) override {
    (void)stratum;
    beginStratum(std::string(label));
  }

  void blockStart(int blockNumber) override;
  void cell(int column, std::string_view code, std::string_view groupName) override;
  void blankCell(int column) override;
  void newRow() override;
  void blockEnd(int blockNumber, bool lastBlock) override;

  const AllocationList& list() const { return m_list; }
  AllocationList takeList() { return std::move(m_list); }

 private:
  const RandomizationSettings& m_settings;
  int16_t m_columns;
  AllocationList m_list;
  std::vector<int16_t> m_printCells;    // group row per printing position, 0 for a blank cell
  std::vector<const char*> m_nameData;  // where each row's name is stored in the settings
  std::vector<int16_t> m_firstRow;      // per row: the first row of the same name
};

/// The runs test's value of every block of the list, recomputed from its order (for a list
/// read back from a listing, whose walk is gone). The value of a block the test cannot
/// compute is 0, without a message.
void recomputeRunsPValues(AllocationList& list);

}  // namespace sortilex
