#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "tests/ui/MainWindowFixture.h"
#include "ui/GenerateCommand.h"

namespace sortilex::testing {
namespace {

namespace fs = std::filesystem;

/// A long list shows a progress dialog whose Cancel stops the walk.
class ProgressTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    SettingsFileValues values = threeGroupValues();
    values.numberOfGroups = 2;
    values.groupNames = {"A", "B"};
    values.sampleSize = 3000;  // one block: 9·10⁷ transpositions
    values.blockOption = BlockOptionKind::OnlyOneBlock;
    values.outputOption = OutputKind::ToFile;
    startWith(values);
    env.windows.onShow = [](QDialog& window) {
      if (window.objectName() == "frmOptions") window.findChild<QPushButton*>("cmdOK")->click();
    };
    // Runs while the walk hands its progress to the dialog, and only then.
    connect(&m_watch, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(w);
        if (!dialog || !dialog->isVisible()) continue;
        ++progressSeen;
        if (cancelAtValue >= 0 && dialog->value() >= cancelAtValue) dialog->cancel();
      }
    });
    m_watch.start(1);
  }
  template <class F>
  void connect(QTimer* timer, decltype(&QTimer::timeout) signal, F f) {
    QObject::connect(timer, signal, f);
  }

  QTimer m_watch;
  int progressSeen = 0;
  int cancelAtValue = -1;
};

TEST_F(ProgressTest, CancelWritesNothingAndLeavesTheEarlierFile) {
  const std::string target = path("list.txt");
  writeFile(target, "earlier list");
  form->generateCommand().setSlowWork(0);
  // The user ticks the runs test in the dialog, then cancels the long walk.
  env.windows.onShow = [this](QDialog& window) {
    if (window.objectName() != "frmOptions") return;
    form->options().setPerformRuns(true);
    window.findChild<QPushButton*>("cmdOK")->click();
  };
  cancelAtValue = 1;
  messages.shown.clear();
  fileDialogs.answers = {target};
  child<QPushButton>("cmdGenerate")->click();
  EXPECT_GT(progressSeen, 0);
  EXPECT_EQ(readFile(target), "earlier list");
  EXPECT_FALSE(fs::exists(target + ".record.json"));
  EXPECT_TRUE(messages.shown.empty());  // no runs report, no error
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_FALSE(form->options().PerformRuns());  // the options as they were
  EXPECT_EQ(child<QLabel>("lblSeed")->text(), "");
  // Nothing of ours is left in the folder.
  for (const auto& entry : fs::directory_iterator(env.folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "list.txt" || name == "saved.stg" || name == "randomization.htm") << name;
  }
}

TEST_F(ProgressTest, AListThatRunsToItsEndClosesTheDialog) {
  form->generateCommand().setSlowWork(0);
  fileDialogs.answers = {path("list.txt")};
  child<QPushButton>("cmdGenerate")->click();
  EXPECT_GT(progressSeen, 0);
  EXPECT_TRUE(fs::exists(path("list.txt")));
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QProgressDialog*>(w)) EXPECT_FALSE(dialog->isVisible());
  }
}

TEST_F(ProgressTest, AShortListShowsNoDialog) {
  fileDialogs.answers = {path("list.txt")};
  child<QPushButton>("cmdGenerate")->click();
  EXPECT_TRUE(fs::exists(path("list.txt")));
  EXPECT_EQ(progressSeen, 0);
}

}  // namespace
}  // namespace sortilex::testing
