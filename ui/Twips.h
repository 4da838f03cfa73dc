#pragma once

#include <QSize>
#include <QWidget>

namespace sortilex {

/// Layouts are laid out in twips; the screen has 15 twips to a pixel.
inline constexpr int kTwipsPerPixel = 15;

inline int twipsToPixels(int twips) { return twips / kTwipsPerPixel; }

inline QSize twipsSize(int width, int height) {
  return QSize(twipsToPixels(width), twipsToPixels(height));
}

/// Places a child widget at a twips rectangle of its parent.
inline void placeTwips(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

}  // namespace sortilex
