// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImageReader>
#include <QtGlobal>

// The resources live in a static library; registering them here keeps the linker from
// dropping them. Outside the namespace, as the registration function is global.
inline void initSortilexResources() { Q_INIT_RESOURCE(sortilex); }

namespace sortilex {

/// The program's icon: the scalable drawing where Qt can read SVG, else its 64-pixel rendering.
inline QIcon sortilexIcon() {
  initSortilexResources();
  QIcon icon;
  if (QImageReader::supportedImageFormats().contains("svg"))
    icon.addFile(QStringLiteral(":/sortilex/sortilex.svg"));
  icon.addFile(QStringLiteral(":/sortilex/sortilex-64.png"), QSize(64, 64));
  return icon;
}

}  // namespace sortilex
