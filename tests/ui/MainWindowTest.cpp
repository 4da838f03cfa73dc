// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>

#include "engine/SampleSize.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/GroupNamesGrid.h"
#include "uibase/Mnemonics.h"

namespace sortilex::testing {
namespace {

using MainWindowTest = MainWindowFixture;

// Drives a main window built over fake services through its widgets and menu actions, and checks
// what lands in form->settings(), in the recorded messages and in the state of the menus. start()
// or startWith() comes first in each test, because they create the form that child() searches.
// Tests that move the focus call activate() before it. A start() without a settings file leaves
// one message behind, so the tests that check a command's messages clear the list first.
TEST_F(MainWindowTest, StartsWithDefaultsAndReportsTheMissingStartupFileOnce) {
  start();
  // start() writes no settings file, so Form_Load finds none; a count of exactly one shows that
  // this is reported once.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("Error Number: 53"), std::string::npos);
  EXPECT_EQ(messages.shown[0].caption, kProgramTitle);

  EXPECT_EQ(form->windowTitle(), "Randomization Main");
  EXPECT_EQ(child<QLabel>("nogLbl")->text(), "2");
  auto* grid = child<QTableWidget>("GroupNameGrid");
  // Two groups take three rows: group g sits in row g, with its number in column 0 and its name in
  // column 1, so row 0 belongs to no group.
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(1, 0)->text(), "1");
  EXPECT_EQ(grid->item(2, 0)->text(), "2");
  EXPECT_EQ(grid->item(1, 1)->text(), "");
  EXPECT_EQ(grid->item(2, 1)->text(), "");
  EXPECT_EQ(form->settings().GroupNames, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_EQ(child<QLineEdit>("SampSizeTxt")->text(), "");
  EXPECT_FALSE(child<QAction>("mnuView1")->isEnabled());
  EXPECT_TRUE(child<QAction>("mnuOutput0")->isChecked());
  EXPECT_FALSE(child<QAction>("mnuOutput1")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("SaveExitChk")->isChecked());
  EXPECT_EQ(form->settings().Columns, 6);
  EXPECT_EQ(form->settings().CellSpacing, 1);
  EXPECT_TRUE(form->cmDialog().overwritePrompt);
  EXPECT_EQ(form->cmDialog().defaultExtension, "htm");
}

TEST_F(MainWindowTest, StartsFromTheStartupFileSilently) {
  startWith(threeGroupValues());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(child<QLabel>("nogLbl")->text(), "3");
  auto* grid = child<QTableWidget>("GroupNameGrid");
  ASSERT_EQ(grid->rowCount(), 4);
  // Blanks around a name are kept in the grid and in GroupNames; list index 1 is shown in row 2.
  EXPECT_EQ(grid->item(2, 1)->text(), " Drug A ");
  EXPECT_EQ(form->settings().GroupNames, threeGroupValues().groupNames);
  EXPECT_EQ(child<QLineEdit>("SampSizeTxt")->text(), "60");
  EXPECT_EQ(form->settings().SampleSize, 60);
  EXPECT_TRUE(child<QAction>("mnuView1")->isEnabled());
  EXPECT_FALSE(child<QAction>("mnuOutput0")->isChecked());
  EXPECT_TRUE(child<QAction>("mnuOutput1")->isChecked());
  EXPECT_EQ(form->settings().OutputOption, OutputKind::ToWindow);
  EXPECT_EQ(form->options().CodeLength(), 4);
  EXPECT_EQ(form->options().prUnEqBlockSize(), "6,12");
}

TEST_F(MainWindowTest, ControlsSitAtTheirTwipsPlacesInTabOrder) {
  start();
  struct Place {
    const char* name;
    int left, top, width, height;
    bool captioned;  // may grow to fit its text in a wider font
  };
  // Places are in twips, 15 to a pixel at 96 dpi. All figures divide evenly by 15: Label1 at 240,
  // 240 with size 1215 by 195 becomes 16, 16 and 81 by 13 pixels.
  const Place places[] = {
      {"Label1", 240, 240, 1215, 195, true},        {"nogLbl", 240, 480, 1215, 255, false},
      {"nogHsb", 240, 735, 1215, 255, false},       {"Label2", 240, 1080, 870, 195, true},
      {"SampSizeTxt", 240, 1320, 1215, 285, false}, {"Label3", 1920, 120, 510, 195, true},
      {"TempTxt", 2520, 120, 1680, 285, false},     {"GroupNameGrid", 1920, 375, 2535, 1695, false},
      {"SaveExitChk", 240, 2280, 1935, 255, true},  {"cmdGenerate", 2640, 2280, 2655, 375, false},
  };
  for (const Place& p : places) {
    auto* w = child<QWidget>(p.name);
    ASSERT_NE(w, nullptr);
    const QRect expected(p.left / 15, p.top / 15, p.width / 15, p.height / 15);
    EXPECT_EQ(w->pos(), expected.topLeft()) << p.name;
    EXPECT_EQ(w->height(), expected.height()) << p.name;
    // Captions may outgrow their design width when the font needs it, so for them the width is a
    // lower bound; the other controls must match to the pixel.
    if (p.captioned)
      EXPECT_GE(w->width(), std::max(expected.width(), w->sizeHint().width())) << p.name;
    else
      EXPECT_EQ(w->width(), expected.width()) << p.name;
  }
  // A caption grown to its text still ends before the control beside it.
  EXPECT_LE(child<QWidget>("Label3")->geometry().right(), child<QWidget>("TempTxt")->x());
  // QRect::right() is x + width - 1: at its design width Label1 ends at 16 + 81 - 1 = 96, and the
  // grid starts at 128, which leaves room for a wider font.
  EXPECT_LE(child<QWidget>("Label1")->geometry().right(), child<QWidget>("GroupNameGrid")->x());
  EXPECT_EQ(form->centralWidget()->size(), QSize(364, 185));

  const char* tabOrder[] = {"nogHsb",  "SampSizeTxt", "GroupNameGrid",
                            "TempTxt", "SaveExitChk", "cmdGenerate"};
  for (size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
    // The focus chain also links widgets that take no focus, such as labels, and Tab passes over
    // them; the loop skips them to find the real next stop.
    QWidget* next = child<QWidget>(tabOrder[i])->nextInFocusChain();
    while (next && next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
    EXPECT_EQ(next, child<QWidget>(tabOrder[i + 1])) << tabOrder[i];
  }
}

TEST_F(MainWindowTest, MenusHoldTheirItemArrays) {
  start();
  struct Item {
    const char* name;
    const char* caption;  // nullptr: separator
    bool enabled;
    bool checked;
  };
  const Item items[] = {
      {"mnuFile0", "Load Settings", true, false},  {"mnuFile1", "Save Settings", true, false},
      {"mnuFile2", nullptr, true, false},          {"mnuFile3", "Exit", true, false},
      {"mnuView0", "Random File...", true, false}, {"mnuView1", "Option...", false, false},
      {"mnuSequence0", "Output", true, false},     {"mnuOutput0", "To File", true, true},
      {"mnuOutput1", "To Window", true, false},    {"mnuOutput2", "To Clipboard", true, false},
      {"mnuSequence1", nullptr, true, false},      {"mnuSequence2", "Generate", true, false},
      {"mnuHelp0", "Content", true, false},        {"mnuHelp1", nullptr, true, false},
      {"mnuHelp2", "About...", true, false},
  };
  for (const Item& item : items) {
    auto* action = child<QAction>(item.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->isSeparator(), item.caption == nullptr) << item.name;
    if (item.caption) {
      EXPECT_EQ(withoutMnemonic(action->text()), item.caption) << item.name;
    }
    EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
    EXPECT_EQ(action->isChecked(), item.checked) << item.name;
  }
}

TEST_F(MainWindowTest, SampleSizeBoxSetsSampleSizeAndTheOptionItem) {
  start();
  struct Case {
    const char* text;
    int16_t sampleSize;
    bool outOfRange;
    bool optionEnabled;
  };
  // The leading number of the text counts, so "60 subjects" gives 60 and "abc" gives 0. Halves go
  // to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. A number beyond int16_t, such as
  // 40000, is stored as 0 with the out-of-range flag set; the flag tells it from an empty box and
  // keeps the option item enabled.
  const Case cases[] = {
      {"40", 40, false, true},       {"", 0, false, false},     {"abc", 0, false, false},
      {"12.5", 12, false, true},     {"13.5", 14, false, true}, {"60 subjects", 60, false, true},
      {"-3", -3, false, true},       {"40000", 0, true, true},  {"-40000", 0, true, true},
      {"32767", 32767, false, true},
  };
  auto* box = child<QLineEdit>("SampSizeTxt");
  // One form runs through all cases, so a later text must also undo the earlier one: 32767 has to
  // clear the flag that -40000 set.
  for (const Case& c : cases) {
    box->setText(c.text);
    EXPECT_EQ(form->settings().SampleSize, c.sampleSize) << c.text;
    EXPECT_EQ(form->sampleSizeOutOfRange(), c.outOfRange) << c.text;
    EXPECT_EQ(child<QAction>("mnuView1")->isEnabled(), c.optionEnabled) << c.text;
  }
}

TEST_F(MainWindowTest, OptionItemShowsTheDialogOrRefusesTheSampleSize) {
  start();
  activate();
  struct Case {
    const char* text;
    const char* message;  // nullptr: the dialog is shown
  };
  // Both refused sizes leave the item enabled, so the refusal has to come from the command itself,
  // with one message for a negative size and another for one out of range.
  const Case cases[] = {
      {"40", nullptr},
      {"-3", kMsgSpecifySampleSize},
      {"40000", kMsgSampleSizeRange},
  };
  auto* box = child<QLineEdit>("SampSizeTxt");
  for (const Case& c : cases) {
    messages.shown.clear();
    optionsShown = 0;
    box->setText(c.text);
    // The focus starts elsewhere, so finding it in the box afterwards shows that the refusal moved
    // it there.
    child<QWidget>("nogHsb")->setFocus();
    child<QAction>("mnuView1")->trigger();
    if (c.message) {
      ASSERT_EQ(messages.texts(), std::vector<std::string>{c.message}) << c.text;
      EXPECT_EQ(optionsShown, 0) << c.text;
      EXPECT_TRUE(box->hasFocus()) << c.text;
    } else {
      EXPECT_TRUE(messages.shown.empty()) << c.text;
      EXPECT_EQ(optionsShown, 1) << c.text;
    }
  }
}

TEST_F(MainWindowTest, EnterInATextBoxPressesGenerate) {
  start();
  activate();
  QSignalSpy clicks(child<QPushButton>("cmdGenerate"), &QPushButton::clicked);
  // Drops the message about the missing settings file, so that the list below holds just the two
  // from the command.
  messages.shown.clear();
  QTest::keyClick(child<QLineEdit>("SampSizeTxt"), Qt::Key_Return);
  EXPECT_EQ(clicks.count(), 1);
  QTest::keyClick(child<QLineEdit>("TempTxt"), Qt::Key_Enter);
  EXPECT_EQ(clicks.count(), 2);
  // Without a sample size the command itself refuses to run.
  EXPECT_EQ(messages.texts(),
            (std::vector<std::string>{kMsgSpecifySampleSize, kMsgSpecifySampleSize}));
}

TEST_F(MainWindowTest, TabIntoSampleSizeSelectsItsText) {
  start();
  activate();
  auto* box = child<QLineEdit>("SampSizeTxt");
  box->setText("125");
  // Puts the cursor inside the text with nothing selected, so the selection found later comes from
  // entering the box.
  box->setCursorPosition(1);
  child<QWidget>("nogHsb")->setFocus();
  QTest::keyClick(child<QWidget>("nogHsb"), Qt::Key_Tab);
  ASSERT_TRUE(box->hasFocus());
  EXPECT_EQ(box->selectedText(), "125");
}

TEST_F(MainWindowTest, OutputItemsKeepExactlyOneCheckMark) {
  start();
  QAction* items[] = {child<QAction>("mnuOutput0"), child<QAction>("mnuOutput1"),
                      child<QAction>("mnuOutput2")};
  // Clicking the checked item again must not leave the menu without a mark.
  const int clicks[] = {2, 2, 1, 0};
  for (int k : clicks) {
    items[k]->trigger();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i]->isChecked(), i == k) << k;
    // The item's number doubles as its OutputKind value, so the menu order and the enum must stay
    // in step; ToWindow, for one, is item 1.
    EXPECT_EQ(form->settings().OutputOption, static_cast<OutputKind>(k));
  }
}

}  // namespace
}  // namespace sortilex::testing

namespace sortilex::testing {
namespace {

using MainWindowCloseTest = MainWindowFixture;

TEST_F(MainWindowCloseTest, ClosingWaitsWhenTheClipboardListWouldBeLost) {
  start();
  form->show();
  clipboard.allowExit = false;
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  // A refused close must stop before the settings are written; the file appears after the accepted
  // close below.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(services.folders.startupSettingsPath())));
  clipboard.allowExit = true;
  EXPECT_TRUE(form->close());
  // Both attempts ask the clipboard, so a refusal is not remembered.
  EXPECT_EQ(clipboard.exitAsks, 2);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(services.folders.startupSettingsPath())));
}

}  // namespace
}  // namespace sortilex::testing
