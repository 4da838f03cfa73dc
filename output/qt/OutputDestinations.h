#pragma once

#include <functional>
#include <string>

#include "engine/RandomizationSettings.h"
#include "engine/SubjectCodes.h"
#include "uibase/PlatformServices.h"

class QDialog;
class QWidget;

namespace sortilex {

inline constexpr const char* kMsgFileInUse = "Selected file is in use by the program";
inline constexpr const char* kMsgCopiedToClipboard = "Data were copied into clipboard successfuly!";
inline constexpr const char* kListingFilter = "htm file (*.htm)|*.htm|Text file (*.txt)|*.txt";

/// Where a generated list goes: a file opened in its associated program, the output window or
/// the clipboard; and the View command that shows an earlier list file.
class OutputDestinations {
 public:
  OutputDestinations(RandomizationSettings& settings, PlatformServices& services,
                     FileDialogState& cmDialog, QWidget* mainWindow);

  // Each returns true when the whole list was delivered, false after a cancel or a reported
  // error.
  bool OutputToFile(const SubjectCodes& codes);
  bool OutputToWindow(const SubjectCodes& codes);
  bool OutputToClipBoard(const SubjectCodes& codes);

  void DisplayRandomFile();
  /// Asks for an existing list file; empty when the user cancelled.
  std::string GetRandomFileName();

  /// Shows the output window modally; tests replace it to answer the window themselves.
  std::function<void(QDialog&)> showOutputWindow;

 private:
  bool isHelpPage(const std::string& path) const;
  std::string temporaryWindowFilePath();

  RandomizationSettings& m_settings;
  PlatformServices& m_services;
  FileDialogState& m_cmDialog;
  QWidget* m_mainWindow;
  AlphaNumTable m_alphaNumChars;
};

}  // namespace sortilex
