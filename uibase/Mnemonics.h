// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QString>
#include <QWidget>

namespace sortilex {

/// A caption as the user reads it: the "&" that marks the underlined access key is not part of
/// the text ("&&" stands for one "&").
inline QString withoutMnemonic(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] != u'&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == u'&') {
      out += u'&';
      ++i;
    }
  }
  return out;
}

/// The access key of a caption (the letter after a single "&"), or a null character.
inline QChar mnemonicOf(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    return caption[i + 1].toUpper();
  }
  return {};
}

/// F10, and Alt pressed and released on its own, open the window's first menu, as on the
/// desktops whose keyboard habits users bring; the arrow keys then walk the menus. Qt leaves
/// both to the style, and most styles on Linux do neither.
class MenuBarKeys : public QObject {
 public:
  MenuBarKeys(QWidget* window, QMenuBar* bar) : QObject(window), m_window(window), m_bar(bar) {
    QApplication::instance()->installEventFilter(this);
  }

  /// Opens the first menu, as the keys do.
  void openFirstMenu() {
    const auto actions = m_bar->actions();
    for (QAction* a : actions) {
      if (a->isVisible() && a->isEnabled() && a->menu()) {
        m_bar->setFocus(Qt::MenuBarFocusReason);
        m_bar->setActiveAction(a);
        return;
      }
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // A key taken as a shortcut (Alt and a letter) reaches the window only as an override.
    if (e->type() == QEvent::ShortcutOverride) {
      if (static_cast<QKeyEvent*>(e)->key() != Qt::Key_Alt) m_altAlone = false;
      return false;
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Only keys meant for this window (not for a dialog over it, nor an open menu).
    if (!w || w->window() != m_window || QApplication::activePopupWidget()) {
      m_altAlone = false;
      return false;
    }
    auto* key = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::KeyPress) {
      if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
        openFirstMenu();
        return true;
      }
      m_altAlone = key->key() == Qt::Key_Alt && !key->isAutoRepeat();
      return false;
    }
    if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
      m_altAlone = false;
      openFirstMenu();
      return true;
    }
    return false;
  }

 private:
  QWidget* m_window;
  QMenuBar* m_bar;
  bool m_altAlone = false;
};

}  // namespace sortilex
