// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <functional>

#include "tests/ui/MainWindowFixture.h"
#include "ui/GroupNamesGrid.h"

namespace sortilex::testing {
namespace {

class GroupGridTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    start();
    activate();
    grid = child<QTableWidget>("GroupNameGrid");
    tempTxt = child<QLineEdit>("TempTxt");
    nogHsb = child<QScrollBar>("nogHsb");
  }

  void clickCell(int row, int column) {
    const QRect rect = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
  }

  std::vector<std::string> gridNames() const {
    std::vector<std::string> names;
    for (int r = 1; r < grid->rowCount(); ++r)
      names.push_back(grid->item(r, 1)->text().toStdString());
    return names;
  }

  std::vector<std::string> gridNumbers() const {
    std::vector<std::string> numbers;
    for (int r = 1; r < grid->rowCount(); ++r)
      numbers.push_back(grid->item(r, 0)->text().toStdString());
    return numbers;
  }

  /// Types a name into a row the way a user does: click it, type over the selection.
  void typeName(int row, const char* name) {
    clickCell(row, 1);
    QTest::keyClicks(tempTxt, name);
  }

  void clearName(int row) {
    clickCell(row, 1);
    QTest::keyClick(tempTxt, Qt::Key_Backspace);
  }

  QTableWidget* grid = nullptr;
  QLineEdit* tempTxt = nullptr;
  QScrollBar* nogHsb = nullptr;
};

TEST_F(GroupGridTest, MovingTheScrollBarGivesNewAndEmptyRowsDefaultNames) {
  struct Case {
    std::vector<const char*> typed;  // names typed into rows 1, 2, ... first
    int groups;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{}, 5, {"Group 1", "Group 2", "Group 3", "Group 4", "Group 5"}},
      {{"A", "B"}, 4, {"A", "B", "Group 3", "Group 4"}},
      {{"A", "B", "C", "D", "E"}, 3, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    nogHsb->setValue(static_cast<int>(c.typed.size() < 2 ? 2 : c.typed.size()));
    for (size_t i = 0; i < c.typed.size(); ++i) typeName(static_cast<int>(i) + 1, c.typed[i]);
    nogHsb->setValue(c.groups);
    EXPECT_EQ(child<QLabel>("nogLbl")->text(), QString::number(c.groups));
    EXPECT_EQ(form->settings().NumberOfGroups, c.groups);
    EXPECT_EQ(grid->rowCount(), c.groups + 1);
    EXPECT_EQ(gridNames(), c.names);
    EXPECT_EQ(form->settings().GroupNames, c.names);
    std::vector<std::string> numbers;
    for (int i = 1; i <= c.groups; ++i) numbers.push_back(std::to_string(i));
    EXPECT_EQ(gridNumbers(), numbers);
    for (int i = 1; i <= c.groups; ++i) clearName(i);  // the next case starts unnamed
    nogHsb->setValue(2);
  }
}

TEST_F(GroupGridTest, NamesOfDroppedRowsDoNotComeBack) {
  nogHsb->setValue(5);
  for (int i = 1; i <= 5; ++i) typeName(i, ("N" + std::to_string(i)).c_str());
  nogHsb->setValue(3);
  nogHsb->setValue(5);
  EXPECT_EQ(gridNames(), (std::vector<std::string>{"N1", "N2", "N3", "Group 4", "Group 5"}));
  EXPECT_EQ(form->settings().GroupNames, gridNames());
}

TEST_F(GroupGridTest, ClickingANameSelectsItAndTypingReplacesItLetterByLetter) {
  nogHsb->setValue(3);
  clickCell(2, 1);
  EXPECT_EQ(tempTxt->text(), "Group 2");
  EXPECT_EQ(tempTxt->selectedText(), "Group 2");
  EXPECT_TRUE(tempTxt->hasFocus());
  const std::string typed = "Placebo";
  for (size_t n = 1; n <= typed.size(); ++n) {
    QTest::keyClick(tempTxt, typed[n - 1]);
    EXPECT_EQ(grid->item(2, 1)->text().toStdString(), typed.substr(0, n));
  }
  EXPECT_EQ(form->settings().GroupNames,
            (std::vector<std::string>{"Group 1", "Placebo", "Group 3"}));
}

TEST_F(GroupGridTest, APastedLineBreakBecomesASpaceInTheName) {
  // A name over two lines would split the settings file and the listings.
  typeName(1, "x");
  QApplication::clipboard()->setText("Drug\r\nA\nB\rC");
  tempTxt->selectAll();
  tempTxt->paste();
  EXPECT_EQ(grid->item(1, 1)->text(), "Drug A B C");
  EXPECT_EQ(form->settings().GroupNames[0], "Drug A B C");
}

TEST_F(GroupGridTest, RowZeroAndTheNumberColumnNeverStayCurrent) {
  nogHsb->setValue(3);
  clickCell(0, 1);
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_EQ(form->groupNames().editedRow(), 1);
  EXPECT_EQ(tempTxt->text(), "Group 1");

  clickCell(2, 0);
  EXPECT_EQ(grid->currentRow(), 2);
  EXPECT_EQ(grid->currentColumn(), 1);
  EXPECT_EQ(tempTxt->text(), "Group 2");
  QTest::keyClicks(tempTxt, "X");
  EXPECT_EQ(grid->item(2, 0)->text(), "2");
  EXPECT_EQ(grid->item(2, 1)->text(), "X");
}

// Typing into the grid, or F2, was lost: the user had to Tab to the box above it.
TEST_F(GroupGridTest, TypingOrF2InTheGridEditsTheCellInTheBox) {
  nogHsb->setValue(3);
  struct Case {
    const char* name;
    std::function<void()> keys;
    const char* box;  // what the box, and so the cell, holds afterwards
  };
  const Case cases[] = {
      {"a letter replaces the name", [this] { QTest::keyClicks(grid, "P"); }, "P"},
      {"F2 keeps the name and adds to its end",
       [this] {
         QTest::keyClick(grid, Qt::Key_F2);
         QTest::keyClicks(tempTxt, "x");
       },
       "Group 2x"},
  };
  for (const Case& c : cases) {
    grid->setFocus();
    grid->setCurrentCell(2, 1);
    c.keys();
    EXPECT_TRUE(tempTxt->hasFocus()) << c.name;
    EXPECT_EQ(tempTxt->text(), c.box) << c.name;
    EXPECT_EQ(grid->item(2, 1)->text(), c.box) << c.name;
    tempTxt->setText("Group 2");
  }
  // Keys that move or command stay the grid's.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(grid->hasFocus());
  EXPECT_EQ(gridNames(), (std::vector<std::string>{"Group 1", "Group 2", "Group 3"}));
}

TEST_F(GroupGridTest, ArrowKeysMoveTheEditedCellAndKeepTheFocusInTheGrid) {
  nogHsb->setValue(3);
  grid->setFocus();
  grid->setCurrentCell(1, 1);
  struct Step {
    Qt::Key key;
    int row;
    const char* shown;
  };
  const Step steps[] = {
      {Qt::Key_Down, 2, "Group 2"}, {Qt::Key_Down, 3, "Group 3"}, {Qt::Key_Left, 3, "Group 3"},
      {Qt::Key_Up, 2, "Group 2"},   {Qt::Key_Up, 1, "Group 1"},   {Qt::Key_Up, 1, "Group 1"},
  };
  for (const Step& s : steps) {
    QTest::keyClick(grid, s.key);
    EXPECT_EQ(grid->currentRow(), s.row);
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(tempTxt->text(), s.shown);
    EXPECT_TRUE(grid->hasFocus());
  }
}

TEST_F(GroupGridTest, TypingWhileNoCellIsEditedIsNotStored) {
  // Row 1's name is empty at start, so the box is empty when the groups change.
  ASSERT_EQ(tempTxt->text(), "");
  nogHsb->setValue(3);
  EXPECT_EQ(form->groupNames().editedRow(), 0);
  EXPECT_EQ(tempTxt->text(), "");
  tempTxt->setFocus();
  QTest::keyClick(tempTxt, 'x');
  EXPECT_EQ(tempTxt->text(), "Group 1");
  EXPECT_EQ(form->groupNames().editedRow(), 1);
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_EQ(gridNames(), (std::vector<std::string>{"Group 1", "Group 2", "Group 3"}));
}

TEST_F(GroupGridTest, ChangingGroupsWhileTheBoxHoldsTextEditsRowOne) {
  nogHsb->setValue(3);
  clickCell(3, 1);
  ASSERT_EQ(tempTxt->text(), "Group 3");
  nogHsb->setValue(4);
  EXPECT_EQ(form->groupNames().editedRow(), 1);
  EXPECT_EQ(tempTxt->text(), "Group 1");
  EXPECT_EQ(grid->currentRow(), 1);
}

TEST_F(GroupGridTest, AClearedNameStaysEmptyUntilTheGroupsChange) {
  nogHsb->setValue(3);
  clearName(2);
  EXPECT_EQ(grid->item(2, 1)->text(), "");
  EXPECT_EQ(form->settings().GroupNames[1], "");
  nogHsb->setValue(4);
  EXPECT_EQ(grid->item(2, 1)->text(), "Group 2");
}

TEST_F(GroupGridTest, ReaderWritesKeepTheBoxShowingTheEditedCell) {
  nogHsb->setValue(3);
  form->setGroupName(2, "Drug A");
  EXPECT_EQ(tempTxt->text(), "Drug A");
  QTest::keyClicks(tempTxt, "!");
  EXPECT_EQ(grid->item(2, 1)->text(), "Drug A!");
}

}  // namespace
}  // namespace sortilex::testing
