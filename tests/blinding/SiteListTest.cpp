// SPDX-License-Identifier: GPL-3.0-or-later
#include "blinding/SiteList.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "output/Listings.h"
#include "tests/support/HandMadeList.h"

namespace sortilex {
namespace {

using testing::HandBlock;
using testing::handCode;
using testing::handMadeList;

enum class Kind { Csv, Html, Text };

std::string render(Kind kind, const RandomList& list, const Stratification& strata,
                   std::string_view title = {}) {
  std::ostringstream out;
  switch (kind) {
    case Kind::Csv:
      writeSiteListCsv(out, list, strata);
      break;
    case Kind::Html:
      writeSiteListHtml(out, list, title);
      break;
    case Kind::Text:
      writeSiteListText(out, list, title);
      break;
  }
  return out.str();
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

RandomList unstratified() {
  return handMadeList(testing::zyxGroups(), {{0, {2, 1, 3}}, {0, {3, 3, 1, 2, 1, 2}}});
}

// Enrolling staff see every subject's allocation number, in list order, and no group.
TEST(SiteList, NamesNoGroupAndListsEverySubjectInOrder) {
  const RandomList stratified = testing::sixtySubjects();
  const RandomList plain = unstratified();
  struct Case {
    Kind kind;
    const RandomList* list;
    Stratification strata;
  };
  const Case cases[] = {
      {Kind::Csv, &stratified, testing::twoFactors()},
      {Kind::Html, &stratified, {}},
      {Kind::Text, &stratified, {}},
      {Kind::Csv, &plain, {}},
      {Kind::Html, &plain, {}},
      {Kind::Text, &plain, {}},
  };
  for (const Case& c : cases) {
    const std::string page = render(c.kind, *c.list, c.strata, "Trial Zyx-Title");
    SCOPED_TRACE(page.substr(0, 300));
    for (const std::string& name : c.list->groupNames)
      EXPECT_EQ(page.find(name), std::string::npos);
    EXPECT_EQ(page.find("lock"), std::string::npos);
    size_t at = 0;
    for (int32_t s = 1; s < static_cast<int32_t>(c.list->codes.size()); ++s) {
      at = page.find(handCode(s), at);
      ASSERT_NE(at, std::string::npos) << "subject " << s;
    }
  }
}

TEST(SiteList, CsvColumns) {
  const std::string csv = render(Kind::Csv, testing::sixtySubjects(), testing::twoFactors());
  EXPECT_TRUE(startsWith(csv, "stratum,Site,Age,subject,allocation_number\r\n1,Nord,<65,1," +
                                  handCode(1) + "\r\n1,Nord,<65,2,"));
  // Subject 16 opens stratum 2; stratum 3's level holds a comma and is quoted.
  EXPECT_NE(csv.find("\r\n2,Nord,65+,16," + handCode(16) + "\r\n"), std::string::npos);
  EXPECT_NE(csv.find("\r\n3,\"Süd, Ost\",<65,31," + handCode(31) + "\r\n"), std::string::npos);
  EXPECT_TRUE(endsWith(csv, "\r\n4,\"Süd, Ost\",65+,60," + handCode(60) + "\r\n"));

  // Names a spreadsheet would run as formulas are written as text, as in the CSV listing.
  Stratification formulas = testing::twoFactors();
  formulas.factors[0].name = "=Site";
  formulas.factors[0].levels[0].name = "-Nord";
  EXPECT_TRUE(startsWith(render(Kind::Csv, testing::sixtySubjects(), formulas),
                         "stratum,'=Site,Age,subject,allocation_number\r\n1,'-Nord,<65,1,"));

  EXPECT_EQ(render(Kind::Csv, handMadeList({"A", "B"}, {{0, {2, 1}}}), {}),
            "subject,allocation_number\r\n1," + handCode(1) + "\r\n2," + handCode(2) + "\r\n");
}

TEST(SiteList, HtmlAndTextPages) {
  const RandomList list = handMadeList({"A", "B"}, {{0, {2, 1}}});
  EXPECT_EQ(render(Kind::Html, list, {}, "Trial <A&B>"),
            "<html><head><title>Site list</title></head><body style='font-family:Arial'>\r\n"
            "<h1>Trial &lt;A&amp;B&gt;</h1>\r\n"
            "<table border='1' cellspacing='0'>\r\n"
            "<tr><th>Subject</th><th>Allocation number</th></tr>\r\n"
            "<tr><td>1</td><td>" +
                handCode(1) +
                "</td></tr>\r\n"
                "<tr><td>2</td><td>" +
                handCode(2) +
                "</td></tr>\r\n"
                "</table>\r\n"
                "</body></html>\r\n");
  EXPECT_EQ(render(Kind::Text, list, {}),
            "Subject   Allocation number\r\n"
            "1         " +
                handCode(1) +
                "\r\n"
                "2         " +
                handCode(2) + "\r\n");

  const std::string text = render(Kind::Text, testing::sixtySubjects(), {}, "Trial ü");
  EXPECT_TRUE(startsWith(text,
                         "Trial ü\r\n\r\nStratum 1 of 4: Site = Nord, Age = <65\r\n"
                         "Subject   Allocation number\r\n1         " +
                             handCode(1) + "\r\n"));
  EXPECT_NE(text.find(handCode(15) + "\r\n\r\nStratum 2 of 4: Site = Nord, Age = 65+\r\n"
                                     "Subject   Allocation number\r\n16        "),
            std::string::npos);
  const std::string html = render(Kind::Html, testing::sixtySubjects(), {});
  EXPECT_NE(html.find("</table>\r\n<h3>Stratum 3 of 4: Site = S&#252;d, Ost, Age = &lt;65</h3>\r\n"
                      "<table border='1' cellspacing='0'>\r\n"
                      "<tr><th>Subject</th><th>Allocation number</th></tr>\r\n"
                      "<tr><td>31</td>"),
            std::string::npos);
}

// A definition that is not the list's is a fault, not a listing with wrong names.
TEST(SiteList, RefusesAStrataDefinitionThatIsNotTheList) {
  Stratification oneFactor;
  oneFactor.factors = {testing::twoFactors().factors[0]};
  EXPECT_THROW(render(Kind::Csv, testing::sixtySubjects(), oneFactor), SortilexError);
  RandomList broken = unstratified();
  broken.codes.pop_back();
  for (const Kind kind : {Kind::Csv, Kind::Html, Kind::Text}) {
    EXPECT_THROW(render(kind, broken, {}), SortilexError);
  }
}

// The key is the ordinary listing under its heading; without a heading or title a listing is
// unchanged (the golden lists prove the whole files).
TEST(SiteList, UnblindingKeyHeadings) {
  EXPECT_EQ(unblindingKeyHtmlHeading(), "<h2>Unblinding key: restricted</h2>\r\n");
  EXPECT_EQ(unblindingKeyTextHeading(), "Unblinding key: restricted\r\n\r\n");

  const RandomList list = handMadeList({"A", "B"}, {{0, {2, 1}}});
  std::ostringstream html;
  HtmlListing page(html, false, 1);
  page.setHeading(unblindingKeyHtmlHeading());
  page.setTitle("T");
  page.begin();
  walkList(list, 2, page);
  page.end();
  EXPECT_TRUE(startsWith(
      html.str(),
      "<html><head><title>Random Sequence</title></head><body style='font-family:Arial'>\r\n"
      "<h2>Unblinding key: restricted</h2>\r\n<h1>T</h1>\r\n<table border='0'"));

  std::ostringstream text;
  TextListing listing(text, 2);
  listing.setHeading(unblindingKeyTextHeading());
  listing.setTitle("T");
  walkList(list, 2, listing);
  EXPECT_TRUE(
      startsWith(text.str(), "Unblinding key: restricted\r\n\r\nT\r\n\r\n" + handCode(1) + ": B"));
}

}  // namespace
}  // namespace sortilex
