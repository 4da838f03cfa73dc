#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uibase/PlatformServices.h"

class QWidget;

namespace sortilex {

/// Message boxes through QMessageBox: OK only.
class QtMessageService : public MessageService {
 public:
  void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
};

/// File dialogs through QFileDialog (Qt's own dialog, so it behaves the same everywhere).
class QtFileDialogService : public FileDialogService {
 public:
  std::optional<std::string> showOpen(FileDialogState& state, QWidget* parent) override;
  std::optional<std::string> showSave(FileDialogState& state, QWidget* parent) override;
};

/// Opens files in the desktop's associated program.
class QtShellService : public ShellService {
 public:
  /// Hands a local file to the desktop; true when its program was started.
  using Opener = std::function<bool(const std::string& path)>;

  explicit QtShellService(MessageService& messages, Opener open = desktopOpener(),
                          std::vector<std::string> launchers = defaultLaunchers())
      : m_messages(messages), m_open(std::move(open)), m_launchers(std::move(launchers)) {}
  void OpenInBrowser(const std::string& path, QWidget* window) override;

  static Opener desktopOpener();
  /// The programs through which the desktop opens a file in its associated program.
  static std::vector<std::string> defaultLaunchers();

 private:
  bool launcherAvailable() const;

  MessageService& m_messages;
  Opener m_open;
  std::vector<std::string> m_launchers;
};

/// The system clipboard; Qt reports no failure, so the copy always counts as done.
class QtClipboardService : public ClipboardService {
 public:
  bool CopyToClipboard(const std::string& text) override;
};

/// Starts the first system information program found on PATH.
class QtSysInfoService : public SysInfoService {
 public:
  explicit QtSysInfoService(MessageService& messages,
                            std::vector<std::string> candidates = defaultCandidates())
      : m_messages(messages), m_candidates(std::move(candidates)) {}
  void StartSysInfo() override;
  static std::vector<std::string> defaultCandidates();

 private:
  MessageService& m_messages;
  std::vector<std::string> m_candidates;
};

/// The program's modal windows, each run in its own event loop.
class QtWindowService : public WindowService {
 public:
  void showModal(QDialog& window) override;
};

/// Converts "desc|pattern|desc|pattern" into QFileDialog's "desc (pattern);;..." form. A
/// description that already names its pattern in brackets is kept as it is.
std::string qtFilterFromPipes(const std::string& filter);

/// The program's folders for the running executable.
AppFolders qtAppFolders();

}  // namespace sortilex
