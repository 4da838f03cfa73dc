// SPDX-License-Identifier: GPL-3.0-or-later
#include "uibase/ListingFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

namespace sortilex {

namespace {

QFont sized(QFont font, int pointSize) {
  font.setPointSize(pointSize);
  return font;
}

QFont family(const QString& name, int pointSize) {
  QFont font(name);
  font.setStyleHint(QFont::TypeWriter);
  return sized(font, pointSize);
}

}  // namespace

bool hasEqualAdvances(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal width = metrics.horizontalAdvance(QChar(u' '));
  if (width <= 0) return false;
  for (char16_t c = 0x21; c <= 0x7E; ++c) {
    if (metrics.horizontalAdvance(QChar(c)) != width) return false;
  }
  return true;
}

std::optional<QFont> firstEqualWidthFont(const QList<QFont>& candidates) {
  for (const QFont& font : candidates) {
    if (hasEqualAdvances(font)) return font;
  }
  return std::nullopt;
}

QFont listingFont(int pointSize) {
  const QFont system = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pointSize);
  const QStringList installed = QFontDatabase::families();
  // A named family that is missing would be measured in whatever font stands in for it.
  QList<QFont> named{system};
  for (const char* name : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}) {
    if (installed.contains(QLatin1String(name)))
      named.append(family(QLatin1String(name), pointSize));
  }
  if (const auto font = firstEqualWidthFont(named)) return *font;
  // Only when none of those serves are the other families measured.
  QList<QFont> marked;
  for (const QString& name : installed) {
    if (QFontDatabase::isFixedPitch(name)) marked.append(family(name, pointSize));
  }
  return firstEqualWidthFont(marked).value_or(system);
}

}  // namespace sortilex
