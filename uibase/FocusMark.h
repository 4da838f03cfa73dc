#pragma once

#include <QAbstractScrollArea>
#include <QString>

namespace sortilex {

/// A grid or list shows its current cell whether or not it has the keyboard, so the user could
/// not see when it had: its frame turns to the highlight colour while it has the focus.
inline void showFocusOnFrame(QAbstractScrollArea* view) {
  const QString type = QString::fromLatin1(view->metaObject()->className());
  view->setStyleSheet(type + QStringLiteral(" { border: 1px solid palette(mid); } ") + type +
                      QStringLiteral(":focus { border: 2px solid palette(highlight); }"));
}

}  // namespace sortilex
