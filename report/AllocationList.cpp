#include "report/AllocationList.h"

#include "engine/RunsTest.h"
#include "output/PrintingOrder.h"
#include "util/SortilexError.h"

namespace sortilex {

namespace {

class NoMessages : public MessageSink {
 public:
  void showMessage(const std::string&, const std::string&, MessageIcon) override {}
};

}  // namespace

int AllocationList::subjects() const {
  int n = 0;
  for (const AllocationBlock& block : blocks) n += block.size();
  return n;
}

AllocationRecorder::AllocationRecorder(const RandomizationSettings& settings)
    : m_settings(settings), m_columns(settings.Columns) {
  m_list.groupNames = settings.GroupNames;
  for (const std::string& name : settings.GroupNames) {
    m_nameData.push_back(name.data());
    m_firstRow.push_back(GetIntName(m_list.groupNames, name));
  }
}

void AllocationRecorder::beginStratum(std::string label) {
  m_list.strata.push_back(std::move(label));
}

void AllocationRecorder::blockStart(int) { m_printCells.clear(); }

void AllocationRecorder::cell(int, std::string_view, std::string_view groupName) {
  // The walk passes the settings' own strings: found by address without comparing text.
  int16_t row = 0;
  for (size_t k = 0; k < m_nameData.size(); ++k) {
    if (m_nameData[k] == groupName.data() && m_settings.GroupNames[k].size() == groupName.size()) {
      row = m_firstRow[k];
      break;
    }
  }
  if (row == 0) row = GetIntName(m_list.groupNames, groupName);
  if (row == 0) throw subscriptError("AllocationRecorder");
  m_printCells.push_back(row);
}

void AllocationRecorder::blankCell(int) { m_printCells.push_back(0); }

void AllocationRecorder::newRow() {}

void AllocationRecorder::blockEnd(int, bool) {
  std::vector<bool> blank(m_printCells.size());
  for (size_t k = 0; k < m_printCells.size(); ++k) blank[k] = m_printCells[k] == 0;
  const std::vector<size_t> positions =
      printingPositionsInListOrder(blank, m_columns, "AllocationRecorder");
  AllocationBlock block;
  block.groupRows.reserve(positions.size());
  for (const size_t k : positions) block.groupRows.push_back(m_printCells[k]);
  if (m_settings.PerformRuns) block.runsPValue = m_settings.PValue;
  block.stratum = m_list.strata.empty() ? 0 : static_cast<int>(m_list.strata.size()) - 1;
  m_list.blocks.push_back(std::move(block));
}

void recomputeRunsPValues(AllocationList& list) {
  NoMessages silent;
  for (AllocationBlock& block : list.blocks) {
    block.runsPValue = GetRandomness(block.groupRows, silent);
  }
}

}  // namespace sortilex
