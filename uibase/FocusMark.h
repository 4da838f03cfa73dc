// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QString>
#include <QStyleOption>

namespace sortilex {

/// A grid or list shows its current cell whether or not it has the keyboard, so the user could
/// not see when it had: its frame turns to the highlight colour while it has the focus.
inline void showFocusOnFrame(QAbstractScrollArea* view) {
  const QString type = QString::fromLatin1(view->metaObject()->className());
  view->setStyleSheet(type + QStringLiteral(" { border: 1px solid palette(mid); } ") + type +
                      QStringLiteral(":focus { border: 2px solid palette(highlight); }"));
}

/// The application's style, except that the focus frame is a solid line in the highlight
/// colour: the styles' own dotted or faint frame around a caption is hard to see.
class ClearFocusStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_FrameFocusRect) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(1, 1, -1, -1));
    painter->restore();
  }
};

/// Option buttons and check boxes draw their focus frame clearly.
inline void showFocusClearly(QAbstractButton* button) {
  static QPointer<ClearFocusStyle> style;
  if (!style) {
    style = new ClearFocusStyle;
    style->setParent(qApp);  // lives as long as the widgets of the application
  }
  button->setStyle(style);
}

}  // namespace sortilex
