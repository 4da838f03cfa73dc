#pragma once

#include <QDialog>
#include <string>

#include "ui/PlatformServices.h"

class QPlainTextEdit;
class QPushButton;

namespace sortilex {

/// The output window: shows a text file for reading and editing; Save copies the file (not the
/// edited text) to a text file of the user's choice.
class OutputFrm : public QDialog {
 public:
  OutputFrm(PlatformServices& services, QWidget* parent);

  /// Shows the file; a read failure is reported and what was read stays in view.
  void loadFile(const std::string& path);
  /// When on, the shown file is deleted as the window closes (the temporary window file).
  void setDeleteOnClose(bool on) { m_deleteOnClose = on; }
  const std::string& filePath() const { return m_path; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;

 private:
  void saveClicked();
  void deleteShownFile();

  PlatformServices& m_services;
  FileDialogState m_saveDialog;
  QPlainTextEdit* m_text = nullptr;
  QPushButton* m_closeCmd = nullptr;
  QPushButton* m_saveCmd = nullptr;
  std::string m_path;
  bool m_deleteOnClose = false;
};

}  // namespace sortilex
