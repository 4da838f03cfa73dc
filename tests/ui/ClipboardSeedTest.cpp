// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QPushButton>

#include "tests/ui/MainWindowFixture.h"
#include "ui/QtPlatformServices.h"

namespace sortilex::testing {
namespace {

// Copy Seed's note spoke of "the list", and closing asked about "The allocation list".
TEST(ClipboardSeedTest, TheNotesSayWhatWasCopied) {
  const std::tuple<ClipboardItem, const char*, const char*> cases[] = {
      {ClipboardItem::List, kMsgClipboardOnlyWhileOpen, kAskCloseLosesClipboard},
      {ClipboardItem::Seed, kMsgSeedOnClipboardOnlyWhileOpen, kAskCloseLosesSeed},
  };
  for (const auto& [item, note, question] : cases) {
    FakeMessages messages;
    std::vector<std::string> asked;
    QtClipboardService clipboard(
        messages, [] { return false; },
        [&](const std::string& text, QWidget*) {
          asked.push_back(text);
          return true;
        });
    EXPECT_TRUE(clipboard.copyItem("18446744073709551615", item));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{note});
    EXPECT_TRUE(clipboard.confirmExit(nullptr));
    EXPECT_EQ(asked, std::vector<std::string>{question});
  }
  EXPECT_NE(std::string(kMsgSeedOnClipboardOnlyWhileOpen).find("the seed stays"),
            std::string::npos);
  EXPECT_EQ(std::string(kAskCloseLosesSeed).rfind("The list seed copied", 0), 0u);
}

/// The copy the main window's button makes, told what it is.
class ItemClipboard : public FakeClipboard {
 public:
  bool copyItem(const std::string& text, ClipboardItem item) override {
    items.push_back(item);
    return CopyToClipboard(text);
  }
  std::vector<ClipboardItem> items;
};

TEST(ClipboardSeedTest, CopySeedCopiesTheSeedAsASeed) {
  FakeServices env;
  ItemClipboard clipboard;
  PlatformServices services{env.messages, env.fileDialogs, env.shell,
                            clipboard,    env.sysInfo,     env.windows,
                            env.random,   env.signing,     env.services.folders};
  SettingsFileValues values = threeGroupValues();
  values.outputOption = OutputKind::ToFile;
  writeSettingsFile(services.folders.startupSettingsPath(), values);
  Form1 form(services);
  form.Form_Load();
  env.windows.onShow = [](QDialog& window) {
    if (window.objectName() == "frmOptions") window.findChild<QPushButton*>("cmdOK")->click();
  };
  env.fileDialogs.answers = {env.path("list.htm")};
  form.findChild<QPushButton*>("cmdGenerate")->click();
  auto* copy = form.findChild<QPushButton*>("cmdCopySeed");
  ASSERT_TRUE(copy->isEnabled());
  copy->click();
  ASSERT_EQ(clipboard.items, std::vector<ClipboardItem>{ClipboardItem::Seed});
  ASSERT_EQ(clipboard.copied.size(), 1u);
  EXPECT_NE(clipboard.copied[0].find_first_of("0123456789"), std::string::npos);
}

}  // namespace
}  // namespace sortilex::testing
