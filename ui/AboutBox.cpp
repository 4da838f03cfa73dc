// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutBox.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "engine/RandomizationSettings.h"
#include "ui/AppIcon.h"
#include "uibase/AccessibleNames.h"
#include "uibase/DialogFrame.h"
#include "uibase/Twips.h"

namespace sortilex {

namespace {

// Builds the about box, a dialog of fixed size whose controls are placed by hand in twips. The
// constructor makes the controls as children of the dialog, so Qt deletes them with it, then
// connects the buttons and sets the tab order. Form_Load runs last because it fills labels that
// must already exist. The services are kept by reference and used when System Info is clicked, so
// they must outlive the dialog.
constexpr const char* kDescription =
    "Sortilex draws random allocation lists that assign the subjects of a study to its groups, "
    "in blocks, with identification codes and an optional runs test. Written and maintained by "
    "the Sortilex developers; contact: sortilex@example.org";

constexpr const char* kTermsOfUse =
    "Free to use, copy and change. Provided as it is, without any warranty: check every list "
    "before a study relies on it.";

/// One line of the engraved rule, drawn as a filled strip.
QWidget* ruleLine(QWidget* parent, const char* name, const QColor& color, int left, int top,
                  int right, int thicknessPixels) {
  auto* line = new QWidget(parent);
  line->setObjectName(name);
  // A child widget does not paint its own background by default; without this the palette colour
  // would not show.
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, color);
  line->setPalette(pal);
  // The width is the difference of two converted edges, so lines with different left ends but the
  // same right value end on the same pixel. The thickness is already in pixels and does not scale.
  line->setGeometry(twipsToPixels(left), twipsToPixels(top),
                    twipsToPixels(right) - twipsToPixels(left), thicknessPixels);
  return line;
}

}  // namespace

// Parts are not padded: 2, 0 and 11 give "Version 2.0.11".
std::string versionText(int major, int minor, int revision) {
  return "Version " + std::to_string(major) + "." + std::to_string(minor) + "." +
         std::to_string(revision);
}

frmAbout::frmAbout(PlatformServices& services, QWidget* parent)
    : QDialog(parent, fixedDialogFlags()), m_services(services) {
  setObjectName("frmAbout");
  // Brings the dialog back if a window manager minimises it.
  new RestoreWhenMinimised(this);
  // Set before the labels are made, as the title's font is scaled from the one its label inherits.
  setFont(layoutFont());
  setFixedSize(twipsSize(5730, 3735));

  picIcon = new QLabel(this);
  picIcon->setObjectName("picIcon");
  placeTwips(picIcon, 240, 240, 540, 540);
  // The pixmap is requested at the label's size, so the label must be placed first.
  picIcon->setPixmap(sortilexIcon().pixmap(picIcon->size()));
  // A label takes no keyboard focus by default; this lets the icon hold its place in the tab order
  // set below.
  picIcon->setFocusPolicy(Qt::TabFocus);

  lblTitle = new QLabel(this);
  lblTitle->setObjectName("lblTitle");
  placeTwips(lblTitle, 1050, 240, 3885, 480);
  QFont titleFont = lblTitle->font();
  // Scaling needs a font sized in points, since pointSizeF gives -1 for one sized in pixels; 10
  // points become 16.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);

  lblVersion = new QLabel(this);
  lblVersion->setObjectName("lblVersion");
  placeTwips(lblVersion, 1050, 780, 3885, 225);

  lblDescription = new QLabel(QString::fromUtf8(kDescription), this);
  lblDescription->setObjectName("lblDescription");
  lblDescription->setWordWrap(true);
  lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeTwips(lblDescription, 1050, 1125, 3885, 1170);

  // The grey line and the white one set slightly below and to the right of it together look like a
  // groove. The white one is made second, so it lies on top where they overlap.
  ruleLine(this, "Line1_1", QColor(128, 128, 128), 90, 2445, 5654, 1);
  ruleLine(this, "Line1_0", Qt::white, 105, 2460, 5654, 2);

  lblDisclaimer = new QLabel(QString::fromUtf8(kTermsOfUse), this);
  lblDisclaimer->setObjectName("lblDisclaimer");
  lblDisclaimer->setWordWrap(true);
  lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeTwips(lblDisclaimer, 120, 2640, 3900, 1155);

  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  placeTwips(cmdOK, 4245, 2625, 1260, 345);
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);  // Esc rejects, also closing

  cmdSysInfo = new QPushButton("&System Info...", this);
  cmdSysInfo->setObjectName("cmdSysInfo");
  placeTwips(cmdSysInfo, 4260, 3075, 1245, 345);
  connect(cmdSysInfo, &QPushButton::clicked, this, [this] { m_services.sysInfo.StartSysInfo(); });

  // Tab goes from OK to the icon to System Info; by order of creation the icon would come first.
  setTabOrder(cmdOK, picIcon);
  setTabOrder(picIcon, cmdSysInfo);
  // The icon has no text for a screen reader to speak, so its name is given here.
  picIcon->setAccessibleName("Sortilex icon");
  nameControlsForAccessibility(this);
  Form_Load();
}

void frmAbout::Form_Load() {
  const QString title = QString::fromUtf8(kProgramTitle);
  setWindowTitle("About " + title);
  lblTitle->setText(title);
  lblVersion->setText(QString::fromStdString(
      versionText(SORTILEX_VERSION_MAJOR, SORTILEX_VERSION_MINOR, SORTILEX_VERSION_PATCH)));
}

}  // namespace sortilex
