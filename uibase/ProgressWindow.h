// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <memory>

#include "engine/WalkProgress.h"

namespace sortilex {

/// A long generation's modal progress dialog with Cancel. The walk runs on the window's thread
/// and hands its progress here every few milliseconds; the events handled then keep every
/// window painted and let Cancel (or Esc, or the dialog's close box) stop the walk.
class ProgressWindow : public WalkProgress {
 public:
  explicit ProgressWindow(QWidget* parent) : m_dialog(parent) {
    m_dialog.setObjectName("dlgProgress");
    // The dialog's own bar has no name for a screen reader to say; the dialog owns this one.
    auto* bar = new QProgressBar(&m_dialog);
    bar->setObjectName("barProgress");
    bar->setAccessibleName("Progress of the list");
    m_dialog.setBar(bar);
    m_dialog.setWindowTitle("Sortilex");
    m_dialog.setLabelText("Generating the random list...");
    m_dialog.setCancelButtonText("&Cancel");
    m_dialog.setRange(0, kSteps);
    m_dialog.setMinimumDuration(0);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_dialog.setWindowModality(Qt::ApplicationModal);
    m_dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  }

  bool proceed(uint64_t done, uint64_t total) override {
    // Shown when the walk starts, not before: a file dialog may come first.
    if (!m_dialog.isVisible()) m_dialog.show();
    const int step = total == 0 ? kSteps : static_cast<int>(done * kSteps / total);
    if (step != m_dialog.value()) m_dialog.setValue(step);
    QCoreApplication::processEvents();
    return !m_dialog.wasCanceled();
  }

  QProgressDialog& dialog() { return m_dialog; }

 private:
  static constexpr int kSteps = 1000;
  QProgressDialog m_dialog;
};

}  // namespace sortilex
