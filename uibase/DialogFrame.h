#pragma once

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

/// Gives a dialog the fixed frame at its current size.
inline void setFixedDialogFrame(QWidget* dialog) {
  dialog->setWindowFlags(fixedDialogFlags());
  dialog->setFixedSize(dialog->size());
}

}  // namespace sortilex
