// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace sortilex {

// Every window besides the main one is modal over it. A window manager lets the user minimise
// whatever offers the button, and a minimised modal window leaves the whole program blocked
// behind something that cannot be seen, so no dialog offers it. CustomizeWindowHint makes the
// listed buttons the only ones; without it the platform adds its defaults.

/// A fixed dialog frame: title and close box only, no minimise or maximise, no resizing.
inline Qt::WindowFlags fixedDialogFlags() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

/// A sizable modal window (the output window): title, maximise and close box, no minimise.
inline Qt::WindowFlags sizableDialogFlags() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
}

/// Some window managers (openbox among them) offer minimise on every window whatever the
/// hints say, and minimise the main window with its dialog: a dialog minimised that way comes
/// straight back, so the program never hides behind a window that cannot be seen.
class RestoreWhenMinimised : public QObject {
 public:
  explicit RestoreWhenMinimised(QWidget* dialog) : QObject(dialog), m_dialog(dialog) {
    dialog->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == m_dialog && e->type() == QEvent::WindowStateChange &&
        (m_dialog->windowState() & Qt::WindowMinimized)) {
      QTimer::singleShot(0, m_dialog, [d = m_dialog] {
        // The window manager may have minimised the windows below it as well.
        for (QWidget* w = d; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
          if (w->windowState() & Qt::WindowMinimized)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        d->show();
        d->raise();
        d->activateWindow();
      });
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QWidget* m_dialog;
};

/// Gives a dialog the fixed frame at its current size.
inline void setFixedDialogFrame(QWidget* dialog) {
  dialog->setWindowFlags(fixedDialogFlags());
  dialog->setFixedSize(dialog->size());
}

}  // namespace sortilex
