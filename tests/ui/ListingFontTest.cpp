// SPDX-License-Identifier: GPL-3.0-or-later
#include "uibase/ListingFont.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <optional>
#include <string>

namespace sortilex {
namespace {

QFont fontOf(const char* family) {
  QFont font(QString::fromLatin1(family));
  font.setPointSize(9);
  return font;
}

std::string familyOf(const QFont& font) { return QFontInfo(font).family().toStdString(); }

TEST(ListingFont, TheFirstCandidateWithEqualWidthsIsChosen) {
  const QFont sans = fontOf("sans-serif");
  const QFont serif = fontOf("serif");
  const QFont mono = fontOf("DejaVu Sans Mono");
  const QFont noto = fontOf("Noto Sans Mono");
  ASSERT_FALSE(hasEqualAdvances(sans)) << familyOf(sans);
  ASSERT_FALSE(hasEqualAdvances(serif)) << familyOf(serif);
  // Noto Sans Mono carries no fixed-pitch mark in fontconfig, and is still a listing's font.
  ASSERT_EQ(familyOf(noto), "Noto Sans Mono") << "scripts/install-deps installs fonts-noto-mono";
  struct Case {
    QList<QFont> candidates;
    std::optional<QFont> chosen;
  };
  const Case cases[] = {
      {{sans, mono, noto}, mono},    {{serif, noto, mono}, noto}, {{noto, sans}, noto},
      {{sans, serif}, std::nullopt}, {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.candidates.size());
    const std::optional<QFont> chosen = firstEqualWidthFont(c.candidates);
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
    if (chosen) {
      EXPECT_EQ(familyOf(*chosen), familyOf(*c.chosen));
    }
  }
}

// Runs also under fontconfig files that make "monospace" Noto Sans Mono (no fixed-pitch mark)
// or a proportional font: the system's fixed font is kept when its characters are all equally
// wide, else the first named monospaced family takes its place.
TEST(ListingFont, TheSystemFixedFontUnlessItsCharactersDiffer) {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFont chosen = listingFont(9);
  EXPECT_EQ(QFontInfo(chosen).pointSize(), 9);
  EXPECT_TRUE(hasEqualAdvances(chosen)) << familyOf(chosen);
  if (hasEqualAdvances(system)) {
    EXPECT_EQ(familyOf(chosen), familyOf(system));
  } else {
    EXPECT_EQ(familyOf(chosen), "DejaVu Sans Mono") << "the system's: " << familyOf(system);
  }
}

}  // namespace
}  // namespace sortilex
