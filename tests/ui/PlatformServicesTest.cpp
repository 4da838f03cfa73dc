#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/ui/UiFakes.h"
#include "ui/QtPlatformServices.h"

namespace sortilex::testing {
namespace {

TEST(QtFilterTest, ConvertsPipeFiltersToQtForm) {
  struct Case {
    const char* pipes;
    const char* qt;
  };
  const Case cases[] = {
      {"Settings file (*.stg)|*.stg", "Settings file (*.stg)"},
      {"htm file (*.htm)|*.htm|Text file (*.txt)|*.txt", "htm file (*.htm);;Text file (*.txt)"},
      {"Lists|*.htm;*.txt", "Lists (*.htm *.txt)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(qtFilterFromPipes(c.pipes), c.qt) << c.pipes;
}

TEST(QtShellServiceTest, MissingFileGivesBrowserNotFound) {
  FakeMessages messages;
  QtShellService shell(messages);
  shell.OpenInBrowser("/no/such/folder/randomization.htm", nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kMsgBrowserNotFound);
  EXPECT_EQ(messages.shown[0].caption, kCaptionBrowserNotFound);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);
}

// The desktop's opener answers only "opened" or "not"; whether any opener program exists tells
// a file type without an associated program from a launch that failed.
TEST(QtShellServiceTest, AFailedOpenIsNotFoundWithoutAnOpenerProgram) {
  QTemporaryDir dir;
  const QString page = dir.filePath("list.htm");
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    bool opened;
    std::vector<std::string> launchers;
    std::vector<std::string> texts;
    std::string caption;
  };
  const Case cases[] = {
      {false, {"sortilex-no-such-opener"}, {kMsgBrowserNotFound}, kCaptionBrowserNotFound},
      {false, {"sortilex-no-such-opener", "true"}, {kMsgWebPageNotOpened}, kCaptionUrlFailed},
      {true, {"sortilex-no-such-opener"}, {}, ""},
  };
  for (const Case& c : cases) {
    FakeMessages messages;
    std::vector<std::string> asked;
    QtShellService shell(
        messages,
        [&](const std::string& path) {
          asked.push_back(path);
          return c.opened;
        },
        c.launchers);
    shell.OpenInBrowser(page.toStdString(), nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{page.toStdString()});
    EXPECT_EQ(messages.texts(), c.texts);
    for (const auto& shown : messages.shown) {
      EXPECT_EQ(shown.caption, c.caption);
      EXPECT_EQ(shown.icon, MessageIcon::Exclamation);
    }
  }
}

TEST(QtSysInfoServiceTest, StartsTheFirstProgramFoundElseSaysUnavailable) {
  struct Case {
    std::vector<std::string> candidates;
    bool unavailable;
  };
  const Case cases[] = {
      {{"sortilex-no-such-program"}, true},
      {{}, true},
      {{"sortilex-no-such-program", "true"}, false},
  };
  for (const Case& c : cases) {
    FakeMessages messages;
    QtSysInfoService sysInfo(messages, c.candidates);
    sysInfo.StartSysInfo();
    EXPECT_EQ(messages.texts(), c.unavailable ? std::vector<std::string>{kMsgSysInfoUnavailable}
                                              : std::vector<std::string>{});
  }
}

TEST(QtClipboardServiceTest, ReplacesEveryFormatWithThePlainText) {
  auto* previous = new QMimeData;
  previous->setHtml("<b>old</b>");
  previous->setText("old");
  QGuiApplication::clipboard()->setMimeData(previous);
  QtClipboardService clipboard;
  EXPECT_TRUE(clipboard.CopyToClipboard("A01: Drug\r\n====\r\n"));
  const QMimeData* now = QGuiApplication::clipboard()->mimeData();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "A01: Drug\r\n====\r\n");
  EXPECT_FALSE(now->hasHtml());
}

TEST(QtFileDialogServiceTest, DialogTakesTheStateAndReturnsTheChoice) {
  QTemporaryDir dir;
  for (bool overwrite : {true, false}) {
    FileDialogState state;
    state.title = "Save Settings As...";
    state.filter = "Settings file (*.stg)|*.stg";
    state.fileName = dir.filePath("settings").toStdString();
    state.defaultExtension = "stg";
    state.overwritePrompt = overwrite;
    QString title, suffix;
    QStringList filters;
    bool noConfirm = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      suffix = dialog->defaultSuffix();
      filters = dialog->nameFilters();
      noConfirm = dialog->testOption(QFileDialog::DontConfirmOverwrite);
      static_cast<QDialog*>(dialog)->accept();
    });
    QtFileDialogService dialogs;
    const auto chosen = dialogs.showSave(state, nullptr);
    EXPECT_EQ(title, "Save Settings As...");
    EXPECT_EQ(suffix, "stg");
    EXPECT_EQ(filters, QStringList{"Settings file (*.stg)"});
    EXPECT_EQ(noConfirm, !overwrite);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir.filePath("settings.stg").toStdString());
    EXPECT_EQ(state.fileName, *chosen);
  }
}

TEST(QtFileDialogServiceTest, CancelKeepsTheProposedName) {
  FileDialogState state;
  state.fileName = "settings";
  QTimer::singleShot(0, [] {
    if (auto* dialog = QApplication::activeModalWidget()) static_cast<QDialog*>(dialog)->reject();
  });
  QtFileDialogService dialogs;
  EXPECT_FALSE(dialogs.showOpen(state, nullptr).has_value());
  EXPECT_EQ(state.fileName, "settings");
}

// The reader reports a missing file itself, so the open dialog must hand a typed name back.
TEST(QtFileDialogServiceTest, OpenReturnsATypedNameOfAMissingFile) {
  QTemporaryDir dir;
  FileDialogState state;
  state.title = "Select the Settings file";
  state.filter = "Settings file (*.stg)|*.stg";
  state.fileName = dir.filePath("missing").toStdString();
  state.defaultExtension = "stg";
  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
      static_cast<QDialog*>(dialog)->accept();
  });
  // Should the dialog refuse the name, its warning and then the dialog itself are closed here,
  // so the test fails instead of hanging.
  QTimer::singleShot(500, [] {
    if (auto* box = QApplication::activeModalWidget()) static_cast<QDialog*>(box)->reject();
  });
  QTimer::singleShot(1000, [] {
    if (auto* dialog = QApplication::activeModalWidget()) static_cast<QDialog*>(dialog)->reject();
  });
  QtFileDialogService dialogs;
  const auto chosen = dialogs.showOpen(state, nullptr);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, dir.filePath("missing.stg").toStdString());
}

TEST(QtAppFoldersTest, ProgramFolderIsWritableHereAndTheHelpPageIsLookedUpBesideIt) {
  const std::string program = QCoreApplication::applicationDirPath().toStdString();
  AppFolders folders = qtAppFolders();
  EXPECT_EQ(folders.programFolder, program);
  EXPECT_EQ(folders.dataFolder, program);
  EXPECT_EQ(folders.helpPagePath, std::string(SORTILEX_INSTALLED_DATA_DIR) + "/randomization.htm");

  QFile beside(QCoreApplication::applicationDirPath() + "/randomization.htm");
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.close();
  folders = qtAppFolders();
  beside.remove();
  EXPECT_EQ(folders.helpPagePath, program + "/randomization.htm");
}

}  // namespace
}  // namespace sortilex::testing
