#pragma once

#include <cstdint>
#include <string>

#include "engine/RandomizationSettings.h"

class QTableWidget;

namespace sortilex {

class FocusLineEdit;

/// The group names grid and its editor box: column 0 holds the group numbers, column 1 the
/// names, row 0 holds no group. The box writes every change of its text into the edited cell,
/// and the settings record's GroupNames always equal column 1, rows 1 to NumberOfGroups.
class GroupNamesGrid {
 public:
  static constexpr int kNameColumn = 1;

  GroupNamesGrid(QTableWidget* grid, FocusLineEdit* tempTxt, RandomizationSettings& settings);

  /// Start-up: numbers rows 1 and 2 and makes row 1 current.
  void numberInitialRows();

  /// One row per group; rows without a name get their number and a default name.
  void SetGroups();

  /// Puts a name into row (1 to NumberOfGroups) as program code does: the cell becomes
  /// current first, and the editor box keeps showing the edited cell's text.
  void setName(int row, const std::string& name);

  std::string cellText(int row, int column) const;
  int editedRow() const { return m_editedRow; }
  int editedColumn() const { return m_editedColumn; }

 private:
  void currentCellChanged(int row, int column);
  void gridClicked();
  void TempTxt_Change();
  void writeCell(int row, int column, const std::string& text);
  void makeRowItems(int row);
  void syncNames();

  QTableWidget* m_grid;
  FocusLineEdit* m_tempTxt;
  RandomizationSettings& m_settings;
  int m_editedRow = 0;
  int m_editedColumn = kNameColumn;
};

}  // namespace sortilex
