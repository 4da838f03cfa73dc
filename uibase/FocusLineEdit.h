// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFocusEvent>
#include <QLineEdit>
#include <functional>

namespace sortilex {

/// A single-line text box that reports when it receives the keyboard focus, after its own
/// handling, so the handler's selection is the one that stays.
class FocusLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  std::function<void()> onGotFocus;

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    if (onGotFocus) onGotFocus();
  }
};

}  // namespace sortilex
