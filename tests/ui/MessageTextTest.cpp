// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>

#include "ui/QtPlatformServices.h"

namespace sortilex {
namespace {

// A verify message quoting listing lines showed "<td>" markup as a table: both lines landed in
// one place and the text around them went missing.
TEST(MessageTextTest, MessagesAreShownAsPlainText) {
  const std::string texts[] = {
      "line 4: expected \"<td>AF: Drug A</td><td>AF: Drug B</td>\", found \"<td></td>\"",
      "Group <b>A</b> & B",
      "plain words",
  };
  for (const std::string& text : texts) {
    const auto box = QtMessageService::messageBox(text, "Sortilex", MessageIcon::Exclamation);
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << text;
    EXPECT_EQ(box->text().toStdString(), text);
    bool shown = false;
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (label->text().toStdString() != text) continue;
      shown = true;
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
    }
    EXPECT_TRUE(shown) << text;
  }
}

/// The patterns Qt's file dialog reads from a name filter: the words between its brackets.
QStringList patternsOf(const QString& nameFilter) {
  const auto match = QRegularExpression(QStringLiteral("\\(([^)]*)\\)")).match(nameFilter);
  return match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "Listing files (*.htm;*.txt;*.csv)" matched nothing: Qt separates patterns by blanks.
TEST(MessageTextTest, FiltersWithSeveralPatternsMatchEachOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"Listing files (*.htm;*.txt;*.csv)|*.htm;*.txt;*.csv|All files (*)|*",
       "Listing files (*.htm *.txt *.csv);;All files (*)"},
      {"Web page|*.htm;*.html", "Web page (*.htm *.html)"},
      {"Text file (*.txt)|*.txt", "Text file (*.txt)"},
      {"Settings (*.stg)|*.stg|", "Settings (*.stg)"},
  };
  for (const auto& [pipes, qt] : cases) EXPECT_EQ(qtFilterFromPipes(pipes), qt) << pipes;

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"a.htm", "b.txt", "c.csv", "d.doc"})
    std::ofstream(dir.filePath(name).toStdString()) << "x";
  const QString listing =
      QString::fromStdString(
          qtFilterFromPipes("Listing files (*.htm;*.txt;*.csv)|*.htm;*.txt;*.csv"))
          .split(QStringLiteral(";;"))[0];
  EXPECT_EQ(QDir(dir.path()).entryList(patternsOf(listing), QDir::Files, QDir::Name),
            (QStringList{"a.htm", "b.txt", "c.csv"}));
}

}  // namespace
}  // namespace sortilex
