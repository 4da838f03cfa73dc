// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QSize>
#include <QWidget>

namespace sortilex {

/// Layouts are laid out in twips; the screen has 15 twips to a pixel.
inline constexpr int kTwipsPerPixel = 15;

inline int twipsToPixels(int twips) { return twips / kTwipsPerPixel; }

inline QSize twipsSize(int width, int height) {
  return QSize(twipsToPixels(width), twipsToPixels(height));
}

/// The font the twips layouts are measured for: Arial metrics (or the system's metric twin)
/// at 8.25 points, so captions fit the controls whatever the desktop's default font is.
inline QFont layoutFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(8.25);
  return font;
}

inline QRect twipsRect(int left, int top, int width, int height) {
  return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
               twipsToPixels(height));
}

/// Places a child widget at a twips rectangle of its parent.
inline void placeTwips(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

/// Widens a caption-bearing control (label, check box) to its text when the font in use is wider
/// than the one the layout was measured for; the position stays.
inline void growToText(QWidget* w) {
  const int needed = w->sizeHint().width();
  if (needed > w->width()) w->resize(needed, w->height());
}

}  // namespace sortilex
