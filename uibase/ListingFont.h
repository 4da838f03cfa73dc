// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QList>
#include <optional>

namespace sortilex {

/// Whether every printable ASCII character (0x20 to 0x7E, all a listing's columns are made of)
/// advances by the same width in the font; the fixed-pitch mark is not asked, as fontconfig
/// leaves it off some fonts whose characters are all equally wide.
bool hasEqualAdvances(const QFont& font);

/// The first candidate whose printable ASCII characters are all equally wide.
std::optional<QFont> firstEqualWidthFont(const QList<QFont>& candidates);

/// The output window's font at the size: the system's fixed font, then DejaVu Sans Mono,
/// Liberation Mono, Noto Sans Mono, then any family the font database marks fixed, the first
/// whose characters are all equally wide; the system's fixed font when none is.
QFont listingFont(int pointSize);

}  // namespace sortilex
