// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <string>

#include "uibase/PlatformServices.h"

class QLabel;
class QPushButton;

namespace sortilex {

/// "Version " and major.minor.revision in plain decimal.
std::string versionText(int major, int minor, int revision);

/// The about box: title, version, description, terms of use and the system information button.
class frmAbout : public QDialog {
 public:
  frmAbout(PlatformServices& services, QWidget* parent);

 private:
  void Form_Load();

  PlatformServices& m_services;
  QLabel* picIcon = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblDescription = nullptr;
  QLabel* lblDisclaimer = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdSysInfo = nullptr;
};

}  // namespace sortilex
