#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "output/ListingRecord.h"

#include "uibase/PlatformServices.h"

class QPlainTextEdit;
class QPushButton;

namespace sortilex {

inline constexpr const char* kMsgOnlyText = "Only text files allowed!";

/// The output window: shows a text file for reading and editing; Save copies the file (not the
/// edited text) to a text file of the user's choice.
class OutputFrm : public QDialog {
 public:
  OutputFrm(PlatformServices& services, QWidget* parent);
  ~OutputFrm() override;

  /// Shows the file; a read failure is reported and what was read stays in view.
  void loadFile(const std::string& path);
  /// When on, the shown file is deleted as the window closes (the temporary window file).
  void setDeleteOnClose(bool on) { m_deleteOnClose = on; }
  const std::string& OutputFileName() const { return m_path; }
  /// How the shown list was made: Save then writes a record and a report beside the copy, as
  /// asked.
  void setRecordInputs(const RecordInputs& inputs, bool record, bool report) {
    m_record = inputs;
    m_writeRecord = record;
    m_writeReport = report;
  }

  /// Copies the shown file to the path, replacing a file of that name; false after reporting
  /// a failure.
  bool SaveToText(const std::string& strFileName);

 protected:
  void done(int r) override;

 private:
  void SaveCmd_Click();
  void deleteShownFile();

  PlatformServices& m_services;
  FileDialogState m_saveDialog;
  QPlainTextEdit* m_text = nullptr;
  QPushButton* m_closeCmd = nullptr;
  QPushButton* m_saveCmd = nullptr;
  std::string m_path;
  bool m_deleteOnClose = false;
  std::optional<RecordInputs> m_record;
  bool m_writeRecord = false;
  bool m_writeReport = false;
};

}  // namespace sortilex
