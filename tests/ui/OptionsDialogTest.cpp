// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/qt/OptionsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "tests/support/FakeServices.h"
#include "uibase/Mnemonics.h"

namespace sortilex {
namespace {

// Drives the options dialog through its widgets and checks the working values in the options
// state, the settings, the panel in view and the recorded messages. A test fills the settings
// first and then calls open(), which loads them into the dialog and leaves it shown and active for
// clicks and focus checks. The state is built before the settings are filled, so the tests also
// rely on opening to pick up the later values. The last test runs its own dialog modally instead.
class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.SampleSize = 20;
    settings.CodeLength = 3;
  }

  frmOptions& open() {
    dialog = std::make_unique<frmOptions>(state, settings, env.services, nullptr);
    // Opens the options in the dialog; the fake window service returns without an answer.
    dialog->run();
    dialog->show();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    return *dialog;
  }
  template <typename W>
  W* child(const char* name) {
    W* w = dialog->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  int currentTab() { return child<QTabBar>("tbsOptions")->currentIndex(); }
  /// Which panels are in view and usable.
  std::vector<int> panelsInView() {
    std::vector<int> out;
    for (int i = 0; i < 7; ++i) {
      QWidget* p = child<QWidget>(QString("picOptions%1").arg(i).toLatin1().constData());
      // A panel counts when it is shown, enabled and not moved off to the left, where x() is
      // negative. isVisible() is false until the dialog itself is shown, so open() has to come
      // first.
      if (p->isVisible() && p->isEnabled() && p->x() >= 0) out.push_back(i);
    }
    return out;
  }

  testing::FakeServices env;
  RandomizationSettings settings;
  // Built from settings, so it must be declared after it. The dialog below comes last and is
  // therefore destroyed first, while the state, settings and services it was given still exist.
  OptionsState state{settings};
  std::unique_ptr<frmOptions> dialog;
};

TEST_F(OptionsDialogTest, WindowHasItsCaptionSizeAndTabs) {
  open();
  EXPECT_EQ(dialog->windowTitle(), "Options");
  EXPECT_EQ(dialog->size(), QSize(4935 / 15, 4590 / 15));
  auto* tabs = child<QTabBar>("tbsOptions");
  ASSERT_EQ(tabs->count(), 7);
  const char* captions[] = {"Blocks", "Code", "Format", "Statistics", "Seed", "Strata", "Blinding"};
  const char* tips[] = {"Set Options for blocks",
                        "Set Options for code",
                        "Set Options for format",
                        "Set statistics on generated sequence",
                        "Set the list seed and the record beside every listing file",
                        "Stratify the list by factors, and the codes of REDCap tables",
                        "Write a site list without groups, its unblinding key and envelope cards"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(withoutMnemonic(tabs->tabText(i)), captions[i]);
    EXPECT_EQ(tabs->tabToolTip(i), tips[i]);
  }
  EXPECT_EQ(currentTab(), 0);
  EXPECT_EQ(panelsInView(), std::vector<int>{0});
  for (const char* name : {"LenLbl", "ColLbl", "lblCellSp"}) {
    EXPECT_EQ(child<QLabel>(name)->alignment(), Qt::AlignCenter) << name;
    EXPECT_NE(child<QLabel>(name)->frameShape(), QFrame::NoFrame) << name;
  }
}

TEST_F(OptionsDialogTest, OpeningWithEqualSizeEnablesItsBoxWithoutTakingFocus) {
  settings.prBlockOption = BlockOptionKind::EqualSize;
  settings.prEqBlockSize = "6";
  settings.prUnEqBlockSize = "4,8";
  settings.SigLevel = 0.05f;
  settings.PerformRuns = true;
  open();
  EXPECT_TRUE(child<QRadioButton>("BlkOpt1")->isChecked());
  EXPECT_TRUE(child<QLineEdit>("EqBlockSizeTxt")->isEnabled());
  EXPECT_EQ(child<QLineEdit>("EqBlockSizeTxt")->text(), "6");
  EXPECT_FALSE(child<QLineEdit>("UnEqBlockSizeTxt")->isEnabled());
  EXPECT_EQ(child<QLineEdit>("UnEqBlockSizeTxt")->text(), "4,8");
  // A click on this button moves the focus into the box; loading the same choice must not.
  EXPECT_NE(dialog->focusWidget(), child<QLineEdit>("EqBlockSizeTxt"));
  // 0.05f widened to double is about 0.0500000007, so the box has to show the short form of the
  // float and not all the digits of the double.
  EXPECT_EQ(child<QLineEdit>("txtLevel")->text(), "0.05");
  EXPECT_TRUE(child<QCheckBox>("chkPerformRuns")->isChecked());
  // Ticking the box while filling it must not toggle the stored switch.
  EXPECT_TRUE(state.PerformRuns());
  EXPECT_FALSE(state.loading());
}

TEST_F(OptionsDialogTest, CodeLengthIsRaisedToTheMinimumAndCancelGivesItBack) {
  settings.SampleSize = 50;
  settings.CodeLength = 2;
  open();
  // Opening already raises the stored length: the minimum for a sample size of 50 is 3 and the
  // settings held 2.
  EXPECT_EQ(state.CodeLength(), 3);
  EXPECT_EQ(child<QScrollBar>("LenHsb")->minimum(), 3);
  EXPECT_EQ(child<QLabel>("LenLbl")->text(), "3");
  child<QScrollBar>("LenHsb")->setValue(7);
  EXPECT_EQ(state.CodeLength(), 7);
  child<QPushButton>("cmdCancel")->click();
  // Cancel goes back to the 2 from before opening, not to the raised 3 or the 7 set since.
  // SelectedCmd() is 2 for Cancel, 1 for OK and 0 while there is no answer.
  EXPECT_EQ(state.CodeLength(), 2);
  EXPECT_EQ(state.SelectedCmd(), 2);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(OptionsDialogTest, CtrlTabWrapsAndCtrlShiftTabDoesNothing) {
  open();
  QWidget* level = child<QLineEdit>("txtLevel");
  std::vector<int> seen;
  // Seven presses visit all seven tabs and wrap from 6 to 0. At i == 3 the first three presses
  // have brought tab 3 forward, the one that holds txtLevel, so the box is in view when the key is
  // sent to it.
  for (int i = 0; i < 7; ++i) {
    // Sent to whatever holds the focus, and once to a box, which must not swallow it.
    QWidget* target = i == 3 ? level : dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
    QTest::keyClick(target, Qt::Key_Tab, Qt::ControlModifier);
    seen.push_back(currentTab());
    EXPECT_EQ(panelsInView(), std::vector<int>{currentTab()});
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));

  QWidget* focusBefore = dialog->focusWidget();
  // Ctrl+Shift+Tab may arrive as Backtab or as Tab with Shift, so both forms are sent. The tab
  // stands at 0 here: a step back would show 6, a step forward 1.
  QTest::keyClick(dialog.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(dialog.get(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(dialog.get(), Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(currentTab(), 0);
  EXPECT_EQ(dialog->focusWidget(), focusBefore);
}

TEST_F(OptionsDialogTest, BlockButtonsSetTheOptionTheBoxesAndTheFocus) {
  struct Case {
    int button;
    bool eqEnabled, unEqEnabled;
    const char* focus;  // nullptr: focus stays on the button
  };
  // Button 0 comes last so that its click is a change, made while button 3 is chosen.
  const Case cases[] = {{1, true, false, "EqBlockSizeTxt"},
                        {2, false, true, "UnEqBlockSizeTxt"},
                        {3, false, false, nullptr},
                        {0, false, false, nullptr}};
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto* button = child<QRadioButton>(QString("BlkOpt%1").arg(c.button).toLatin1().constData());
    // The button gets the focus first, so a case without a box can show that the focus stayed
    // there.
    button->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(state.prBlockOption(), static_cast<BlockOptionKind>(c.button));
    EXPECT_EQ(child<QLineEdit>("EqBlockSizeTxt")->isEnabled(), c.eqEnabled);
    EXPECT_EQ(child<QLineEdit>("UnEqBlockSizeTxt")->isEnabled(), c.unEqEnabled);
    QWidget* expected = c.focus ? child<QWidget>(c.focus) : button;
    EXPECT_EQ(dialog->focusWidget(), expected);
  }
}

TEST_F(OptionsDialogTest, BlockSizeFailureOnFormatTabBringsBlocksForward) {
  open();
  // The equal size option is chosen with its box still empty, which OK refuses below.
  QTest::mouseClick(child<QRadioButton>("BlkOpt1"), Qt::LeftButton);
  dialog->selectTab(OptionsTab::Format);
  ASSERT_EQ(panelsInView(), std::vector<int>{2});
  child<QPushButton>("cmdOK")->click();
  EXPECT_EQ(env.messages.texts(), std::vector<std::string>{kMsgSpecifyBlockSize});
  EXPECT_EQ(currentTab(), 0);
  EXPECT_EQ(panelsInView(), std::vector<int>{0});
  EXPECT_EQ(dialog->focusWidget(), child<QLineEdit>("EqBlockSizeTxt"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(state.SelectedCmd(), 0);
}

TEST_F(OptionsDialogTest, LevelIsStoredAsTypedAndItsBoxSelectsAllOnFocus) {
  open();
  auto* level = child<QLineEdit>("txtLevel");
  level->setText("0.1abc");
  EXPECT_FLOAT_EQ(state.SigLevel(), 0.1f);
  // Clears the selection and, with the next line, moves the focus away, so the selection checked
  // below comes from focusControl().
  level->deselect();
  child<QPushButton>("cmdOK")->setFocus();
  dialog->selectTab(OptionsTab::Statistics);
  dialog->focusControl(OptionsControl::txtLevel);
  EXPECT_EQ(level->selectedText(), "0.1abc");
  // A level that fails brings the Statistics tab forward even from another tab.
  level->setText("0.35");
  dialog->selectTab(OptionsTab::Code);
  child<QPushButton>("cmdOK")->click();
  EXPECT_EQ(env.messages.texts(), std::vector<std::string>{kMsgSigLevel});
  EXPECT_EQ(panelsInView(), std::vector<int>{3});
}

TEST_F(OptionsDialogTest, OkConfirmsAndWritesBorderAndSpacing) {
  open();
  child<QCheckBox>("chkTableBorder")->setChecked(true);
  child<QScrollBar>("hsbCellSp")->setValue(4);
  EXPECT_EQ(child<QLabel>("lblCellSp")->text(), "4");
  EXPECT_EQ(settings.CellSpacing, 1);  // only OK writes it
  child<QPushButton>("cmdApply")->click();
  EXPECT_TRUE(dialog->isVisible());
  child<QPushButton>("cmdOK")->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(state.SelectedCmd(), 1);
  EXPECT_TRUE(settings.TableBorder);
  EXPECT_EQ(settings.CellSpacing, 4);
  // The block option was left at its default of one block, so the schedule is a leading 0 followed
  // by a single entry for the whole sample of 20.
  EXPECT_EQ(settings.Schedule, (BlockSchedule{0, 20}));
}

TEST_F(OptionsDialogTest, CancelRestoresTheOptionsButKeepsColumns) {
  open();
  QTest::mouseClick(child<QRadioButton>("BlkOpt2"), Qt::LeftButton);
  // The click above enabled this box; keys typed into a disabled one would change nothing.
  QTest::keyClicks(child<QLineEdit>("UnEqBlockSizeTxt"), "4,6");
  dialog->selectTab(OptionsTab::Code);
  QTest::mouseClick(child<QRadioButton>("AlphaNumOpt2"), Qt::LeftButton);
  QTest::mouseClick(child<QRadioButton>("SeqRandOpt1"), Qt::LeftButton);
  dialog->selectTab(OptionsTab::Statistics);
  child<QLineEdit>("txtLevel")->setText("0.2");
  child<QCheckBox>("chkPerformRuns")->click();
  dialog->selectTab(OptionsTab::Format);
  child<QScrollBar>("ColHsb")->setValue(8);
  child<QScrollBar>("hsbCellSp")->setValue(3);
  EXPECT_EQ(state.CodeAlphaNum(), AlphaNumKind::Mixed);
  EXPECT_EQ(state.prUnEqBlockSize(), "4,6");
  EXPECT_TRUE(state.PerformRuns());
  // ColHsb writes Columns to the settings at once, and Cancel does not take it back. The spacing
  // waits for OK, so the settings still hold 1 at the end despite the 3 set above.
  EXPECT_EQ(settings.Columns, 8);
  EXPECT_EQ(child<QLabel>("ColLbl")->text(), "8");

  child<QPushButton>("cmdCancel")->click();
  EXPECT_EQ(state.CodeAlphaNum(), AlphaNumKind::Alpha);
  EXPECT_EQ(state.CodeSeqRandom(), SeqRandomKind::Sequential);
  EXPECT_EQ(state.prBlockOption(), BlockOptionKind::OnlyOneBlock);
  EXPECT_EQ(state.prUnEqBlockSize(), "");
  EXPECT_FLOAT_EQ(state.SigLevel(), 0.05f);
  EXPECT_FALSE(state.PerformRuns());
  EXPECT_EQ(settings.Columns, 8);
  EXPECT_EQ(settings.CellSpacing, 1);
}

TEST_F(OptionsDialogTest, CloseBoxAndEscActAsCancel) {
  for (bool useEsc : {false, true}) {
    SCOPED_TRACE(useEsc ? "Esc" : "close box");
    settings.prBlockOption = BlockOptionKind::OnlyOneBlock;
    frmOptions modal(state, settings, env.services, nullptr);
    // Here the window service really executes the dialog, so run() blocks until it is closed.
    env.windows.onShow = [](QDialog& window) { window.exec(); };
    // Queued before run(), the timer fires once exec() handles events; the locals it captures by
    // reference are still alive then, because run() has not returned.
    QTimer::singleShot(0, &modal, [&] {
      QTest::mouseClick(modal.findChild<QRadioButton*>("BlkOpt3"), Qt::LeftButton);
      if (useEsc) {
        QTest::keyClick(&modal, Qt::Key_Escape);
      } else {
        modal.close();
      }
    });
    EXPECT_FALSE(modal.run());
    EXPECT_EQ(modal.result(), QDialog::Rejected);
    EXPECT_EQ(state.SelectedCmd(), 2);
    // BlkOpt3 was clicked before closing, so finding the old option here shows that both ways out
    // restore it.
    EXPECT_EQ(state.prBlockOption(), BlockOptionKind::OnlyOneBlock);
  }
}

}  // namespace
}  // namespace sortilex
