#include "strata/SubjectRows.h"

#include <algorithm>

#include "output/PrintingOrder.h"
#include "util/SortilexError.h"

namespace sortilex {

std::vector<std::string> distinctGroupNames(const RandomizationSettings& settings) {
  std::vector<std::string> names;
  const size_t rows = std::min(settings.GroupNames.size(),
                               static_cast<size_t>(std::max<int16_t>(settings.NumberOfGroups, 0)));
  for (size_t row = 0; row < rows; ++row) {
    const std::string& name = settings.GroupNames[row];
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

SubjectRows::SubjectRows(const RandomizationSettings& settings, const Stratification& strata)
    : m_strata(strata), m_columns(settings.Columns), m_groupNames(distinctGroupNames(settings)) {}

void SubjectRows::beginStratum(int stratum) {
  m_levels = m_strata.levelsOf(stratum);
  m_stratum = stratum;
}

void SubjectRows::beginStratum(int stratum, const std::string&) { beginStratum(stratum); }

void SubjectRows::blockStart(int) {
  // A stratified list's rows need their stratum.
  if (m_strata.stratified() && m_stratum == 0) throw invalidPropertyValueError("SubjectRows");
  m_cells.clear();
}

void SubjectRows::cell(int, std::string_view code, std::string_view groupName) {
  const auto it = std::find(m_groupNames.begin(), m_groupNames.end(), groupName);
  if (it == m_groupNames.end()) throw subscriptError("SubjectRows");
  m_cells.push_back(
      PrintedCell{false, std::string(code), static_cast<int>(it - m_groupNames.begin()) + 1});
}

void SubjectRows::blankCell(int) { m_cells.push_back(PrintedCell{true, {}, 0}); }

void SubjectRows::newRow() {}

void SubjectRows::blockEnd(int blockNumber, bool) {
  std::vector<bool> blank(m_cells.size());
  for (size_t k = 0; k < m_cells.size(); ++k) blank[k] = m_cells[k].blank;
  const std::vector<size_t> positions =
      printingPositionsInListOrder(blank, m_columns, "SubjectRows");
  SubjectRow row;
  row.stratum = m_stratum;
  row.levels = &m_levels;
  row.block = blockNumber;
  row.blockSize = static_cast<int>(positions.size());
  for (size_t e = 0; e < positions.size(); ++e) {
    const PrintedCell& cell = m_cells[positions[e]];
    row.position = static_cast<int>(e) + 1;
    row.subject = ++m_subjects;
    row.code = cell.code;
    row.groupNumber = cell.groupNumber;
    row.group = m_groupNames[static_cast<size_t>(cell.groupNumber - 1)];
    subjectRow(row);
  }
  blockDone();
}

}  // namespace sortilex
