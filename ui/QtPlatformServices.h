#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uibase/PlatformServices.h"

class QString;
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

/// How handing a file to the desktop ended.
enum class OpenResult {
  Opened,     // the associated program runs (or ran) on the file
  NoProgram,  // no program is associated with the file's type
  Failed,     // a program was found but could not open the file
};

/// Opens files in the desktop's associated program.
class QtShellService : public ShellService {
 public:
  using Opener = std::function<OpenResult(const std::string& path)>;

  explicit QtShellService(MessageService& messages, Opener open = desktopOpener())
      : m_messages(messages), m_open(std::move(open)) {}
  void OpenInBrowser(const std::string& path, QWidget* window) override;

  /// The platform's way: the system shell on Windows and macOS, the desktop portal when
  /// sandboxed, else the first of defaultLaunchers() found on PATH.
  static Opener desktopOpener();
  /// The programs through which a desktop opens a file in its associated program.
  static std::vector<std::string> defaultLaunchers();

  /// Runs the first launcher found on PATH on the file and waits up to waitMs for its exit
  /// status, repainting meanwhile. A launcher that reports no associated program (xdg-open's
  /// status 3, or 2 for a missing file) gives NoProgram, any other failure Failed. One still
  /// running after waitMs waits for the program it started (as xdg-open does on a bare window
  /// manager), so the file is open; it is left to run on its own.
  static OpenResult openWithLauncher(const std::vector<std::string>& launchers,
                                     const std::string& path, int waitMs);

 private:
  MessageService& m_messages;
  Opener m_open;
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

/// Converts "desc|pattern|desc|pattern" into QFileDialog's "desc (pattern);;..." form. A
/// description that already names its pattern in brackets is kept as it is.
std::string qtFilterFromPipes(const std::string& filter);

/// The extension of a one-pattern name filter ("Text file (*.txt)" gives "txt"); empty for
/// several patterns or a pattern that names no single extension.
std::string extensionOfNameFilter(const std::string& nameFilter);

/// The default start-up settings file shipped with the program (the starting values).
inline constexpr const char* kDefaultStartupSettingsName = "default.stg";

/// The program's folders for a program folder that is writable or not, with the per-user
/// folder used when it is not (created, and given the default start-up file, at first start).
AppFolders appFoldersFor(const QString& program, bool programWritable, const QString& userFolder);

/// The program's folders for the running executable.
AppFolders qtAppFolders();

}  // namespace sortilex
