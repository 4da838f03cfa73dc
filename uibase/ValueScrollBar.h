// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFocusEvent>
#include <QPainter>
#include <QScrollBar>

namespace sortilex {

/// A horizontal scroll bar that sets a value (the number of groups, columns, a code length), so
/// its keys go the way the value does: Right, Up and PageUp raise it, Left, Down and PageDown
/// lower it, Home and End go to the ends. A plain QScrollBar inverts its keys for scrolling a
/// view, which made Right lower the value. It also shows a focus mark, since the bar itself
/// gives no sign that it has the keyboard.
class ValueScrollBar : public QScrollBar {
 public:
  explicit ValueScrollBar(QWidget* parent = nullptr) : QScrollBar(Qt::Horizontal, parent) {
    setInvertedControls(false);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QScrollBar::paintEvent(e);
    // Some styles (Fusion) draw a horizontal bar without an outline, so its end looks cut off
    // beside the bordered value box above it: an outline closes it on all four sides.
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!hasFocus()) return;
    // Styles draw no focus frame on a scroll bar; a dotted line in the highlight colour does.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
  void focusInEvent(QFocusEvent* e) override {
    QScrollBar::focusInEvent(e);
    update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QScrollBar::focusOutEvent(e);
    update();
  }
};

}  // namespace sortilex
