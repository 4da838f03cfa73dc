// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace sortilex {

/// The settings files the user loaded or saved last, newest first, kept per user in a QSettings
/// file (none: kept only while the program runs).
class RecentFiles {
 public:
  static constexpr int kMaxFiles = 5;

  explicit RecentFiles(std::string storePath) : m_store(std::move(storePath)) {
    if (m_store.empty()) return;
    QSettings store(QString::fromStdString(m_store), QSettings::IniFormat);
    m_paths = store.value(kKey).toStringList();
    // A hand-edited file may hold anything: only absolute paths, each once, at most five.
    QStringList kept;
    for (const QString& p : m_paths)
      if (QFileInfo(p).isAbsolute() && !kept.contains(p) && kept.size() < kMaxFiles) kept << p;
    m_paths = kept;
  }

  const QStringList& paths() const { return m_paths; }

  void add(const std::string& path) {
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    m_paths.removeAll(absolute);
    m_paths.prepend(absolute);
    while (m_paths.size() > kMaxFiles) m_paths.removeLast();
    save();
  }

  void remove(const QString& path) {
    m_paths.removeAll(path);
    save();
  }

 private:
  static constexpr const char* kKey = "recentSettingsFiles";

  void save() const {
    if (m_store.empty()) return;
    QSettings store(QString::fromStdString(m_store), QSettings::IniFormat);
    store.setValue(kKey, m_paths);
  }

  std::string m_store;
  QStringList m_paths;
};

}  // namespace sortilex
