// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ui/QtPlatformServices.h"

namespace sortilex {
namespace {

// Run as root from /usr/bin, the program took its own folder for the data folder: the first
// start reported a missing saved.stg and Exit wrote /usr/bin/saved.stg. The folders are given
// here as paths only; nothing is written under them.
TEST(ProgramFolderTest, AFolderUnderASystemPrefixIsNeverTheDataFolder) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString user = home.filePath("config/sortilex");
  const QStringList prefixes{"/usr", "/usr/local", "/opt/sortilex"};
  const std::pair<QString, bool> folders[] = {
      {"/usr/bin", true},
      {"/usr/local/bin", true},
      {"/usr/lib/sortilex/", true},
      {"/opt/sortilex/bin", true},
      {"/usr", true},
      {"/usrlocal/bin", false},
      {"/opt/sortilex-build", false},
      {home.filePath("build/release"), false},
  };
  for (const auto& [folder, system] : folders)
    EXPECT_EQ(isUnderSystemPrefix(folder, prefixes), system) << folder.toStdString();
  // The root as a prefix would take every folder for an installed one.
  EXPECT_FALSE(isUnderSystemPrefix(home.path(), {"/"}));
  EXPECT_TRUE(systemPrefixes().contains("/usr"));
  EXPECT_TRUE(systemPrefixes().contains("/usr/local"));

  // Writable (as for root) or not, an installed folder sends the data to the user's folder.
  for (const bool writable : {true, false}) {
    const AppFolders f = appFoldersFor("/usr/bin", writable, user, prefixes);
    EXPECT_EQ(f.dataFolder, user.toStdString()) << writable;
    EXPECT_EQ(f.startupSettingsPath(), (user + "/saved.stg").toStdString());
  }
  EXPECT_TRUE(QDir(user).exists());

  // A writable build folder keeps its data beside the program.
  const QString build = home.filePath("build");
  ASSERT_TRUE(QDir().mkpath(build));
  EXPECT_EQ(appFoldersFor(build, true, home.filePath("other"), prefixes).dataFolder,
            build.toStdString());
}

// The folder as links resolve it counts too: a link to an installed folder is installed.
TEST(ProgramFolderTest, ALinkIntoAPrefixCountsAsThePrefix) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString prefix = scratch.filePath("prefix");
  ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
  const QString link = scratch.filePath("link");
  ASSERT_TRUE(QFile::link(prefix + "/bin", link));
  EXPECT_TRUE(isUnderSystemPrefix(link, {prefix}));
  EXPECT_FALSE(isUnderSystemPrefix(scratch.path(), {prefix}));
}

}  // namespace
}  // namespace sortilex
