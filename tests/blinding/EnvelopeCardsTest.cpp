// SPDX-License-Identifier: GPL-3.0-or-later
#include "blinding/EnvelopeCards.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/HandMadeList.h"
#include "tests/support/ScratchFolder.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

using testing::handCode;

constexpr double kMm = 72.0 / 25.4;

EnvelopeOptions options(EnvelopeSet set, int perPage, std::string title = "Zyx-Study 7") {
  EnvelopeOptions o;
  o.set = set;
  o.cardsPerPage = perPage;
  o.studyTitle = std::move(title);
  o.createdUtc = "2026-12-18T01:02:03Z";
  return o;
}

/// The group name of every subject (element 0 unused), read off the list's blocks.
std::vector<std::string> groupOfSubject(const RandomList& list) {
  std::vector<std::string> groups(list.codes.size());
  for (const ListBlock& block : list.blocks) {
    for (int k = 0; k < block.size(); ++k) {
      groups[static_cast<size_t>(block.firstSubject + k)] = list.groupName(block.groups[k]);
    }
  }
  return groups;
}

/// Text as extracted without the direction marks pdftotext puts around right-to-left runs,
/// lines joined by spaces, no space at either end.
std::string plain(std::string text) {
  for (const char* mark : {"\u202B", "\u202C", "\u202A"}) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
  }
  text = std::regex_replace(text, std::regex("\\s+"), " ");
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class EnvelopeCards : public ::testing::Test {
 protected:
  std::string write(const RandomList& list, const EnvelopeOptions& o, const std::string& name) {
    const std::string path = m_dir.file(name);
    std::ofstream out(path, std::ios::binary);
    writeEnvelopeCards(out, list, o);
    return path;
  }

  static std::string run(const std::string& program, const std::vector<std::string>& args) {
    const testing::ChildResult result = testing::runChild(program, args);
    EXPECT_EQ(result.exitCode, 0) << program << ": " << result.err;
    return result.out;
  }

  /// The text of one half of the card at position slot on every page, page by page: half 0 is
  /// the outside (upper), 1 the inside (lower), as measured off the page: A4, 10 mm margins.
  static std::vector<std::string> halfTexts(const std::string& pdf, int perPage, int slot,
                                            int half) {
    const int columns = perPage == 4 ? 2 : 1;
    const double w = 190 * kMm / columns;
    const double h = 277 * kMm / (perPage == 1 ? 1 : 2);
    const double x = 10 * kMm + (slot % columns) * w;
    const double y = 10 * kMm + (slot / columns) * h + half * h / 2;
    const auto number = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
    const std::string out =
        run("/usr/bin/pdftotext", {"-x", number(x + 3), "-y", number(y + 3), "-W", number(w - 6),
                                   "-H", number(h / 2 - 6), pdf, "-"});
    std::vector<std::string> pages;
    std::stringstream stream(out);
    for (std::string page; std::getline(stream, page, '\f');) pages.push_back(plain(page));
    return pages;
  }

  static int pages(const std::string& pdf) {
    std::smatch match;
    const std::string info = run("/usr/bin/pdfinfo", {pdf});
    if (!std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)"))) return -1;
    return std::stoi(match[1]);
  }

  /// Every font of the file embedded.
  static void expectFontsEmbedded(const std::string& pdf) {
    const std::string fonts = run("/usr/bin/pdffonts", {pdf});
    std::stringstream lines(fonts);
    std::string line;
    int count = 0;
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
      ++count;
      EXPECT_TRUE(std::regex_search(line, std::regex("\\s(yes)\\s+(yes|no)\\s+(yes|no)\\s+\\d+")))
          << line;
    }
    EXPECT_GT(count, 0) << fonts;
  }

  testing::ScratchFolder m_dir{"sortilex-cards"};
};

// Each card carries its own subject: the allocation number on the outside, the group only on
// the inside, cards in list order over the pages.
TEST_F(EnvelopeCards, EveryCardHoldsItsSubjectInListOrder) {
  const RandomList list = testing::sixtySubjects();
  const std::vector<std::string> groups = groupOfSubject(list);
  for (const EnvelopeSet set : {EnvelopeSet::Sealed, EnvelopeSet::CodeBreak}) {
    SCOPED_TRACE(set == EnvelopeSet::Sealed ? "sealed" : "code-break");
    const std::string pdf = write(list, options(set, 4), "cards.pdf");
    for (int slot = 0; slot < 4; ++slot) {
      const std::vector<std::string> outside = halfTexts(pdf, 4, slot, 0);
      const std::vector<std::string> inside = halfTexts(pdf, 4, slot, 1);
      ASSERT_EQ(outside.size(), 15u);
      ASSERT_EQ(inside.size(), 15u);
      for (int page = 0; page < 15; ++page) {
        const int32_t subject = page * 4 + slot + 1;
        SCOPED_TRACE("subject " + std::to_string(subject));
        const std::string& out = outside[static_cast<size_t>(page)];
        EXPECT_NE(out.find(" " + handCode(subject) + " "), std::string::npos) << out;
        EXPECT_NE(out.find("Stratum " + std::to_string((subject - 1) / 15 + 1) + " of 4"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("Zyx-A"), std::string::npos) << out;
        EXPECT_EQ(out.find("Zyx-B"), std::string::npos) << out;
        EXPECT_EQ(out.find("Zyx-G"), std::string::npos) << out;
        const std::string& in = inside[static_cast<size_t>(page)];
        EXPECT_EQ(in,
                  groups[static_cast<size_t>(subject)] + " Allocation number " + handCode(subject));
      }
    }
  }
}

// The outside reads top down: title, stratum, numbers, then what the person opening it must do.
TEST_F(EnvelopeCards, OutsideTextsInOrder) {
  const RandomList list = testing::sixtySubjects();
  struct Case {
    EnvelopeSet set;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {EnvelopeSet::Sealed,
       {"Zyx-Study 7", "Stratum 3 of 4: Site = Süd, Ost, Age = <65", "Allocation number",
        "Subject number", handCode(33), "33", kMsgOpenAfterEnrolment, kMsgDateTimeOpened,
        kMsgOpenedBy}},
      {EnvelopeSet::CodeBreak,
       {"Zyx-Study 7", "Stratum 3 of 4: Site = Süd, Ost, Age = <65", "Allocation number",
        handCode(33), kMsgEmergencyUnblinding}},
  };
  for (const Case& c : cases) {
    const std::string pdf = write(list, options(c.set, 2), "cards.pdf");
    const std::string out = halfTexts(pdf, 2, 0, 0)[16];  // subject 33: page 17, first card
    size_t at = 0;
    for (const std::string& text : c.texts) {
      at = out.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << " in " << out;
      at += text.size();
    }
    EXPECT_EQ(out.find("Subject number"),
              c.set == EnvelopeSet::Sealed ? out.find("Subject number") : std::string::npos);
  }
}

TEST_F(EnvelopeCards, OnePageForEveryCardsPerPageCards) {
  const RandomList sixty = testing::sixtySubjects();
  const RandomList seven = testing::handMadeList({"A", "B"}, {{0, {1, 2, 2, 1}}, {0, {2, 1, 1}}});
  for (const EnvelopeSet set : {EnvelopeSet::Sealed, EnvelopeSet::CodeBreak}) {
    for (const int perPage : {1, 2, 4}) {
      EXPECT_EQ(pages(write(sixty, options(set, perPage), "sixty.pdf")), 60 / perPage);
      EXPECT_EQ(pages(write(seven, options(set, perPage), "seven.pdf")),
                (7 + perPage - 1) / perPage);
    }
  }
}

// Names in any script are shaped by Pango and embedded; a long one wraps instead of running
// off the card.
TEST_F(EnvelopeCards, NamesInOtherScriptsAndLongNamesStayOnTheirCard) {
  const std::vector<std::string> names = {
      "زيكس ألفا",
      "זיקס בטא",
      "Zyx-Gamma extended-release tablets taken twice daily with food after the evening meal",
  };
  RandomList list = testing::sixtySubjects();
  list.groupNames = names;
  const std::string pdf =
      write(list, options(EnvelopeSet::Sealed, 4, "Étude Zyx / دراسة"), "c.pdf");
  expectFontsEmbedded(pdf);
  const std::vector<std::string> groups = groupOfSubject(list);
  const std::vector<std::string> inside = halfTexts(pdf, 4, 0, 1);
  for (int page = 0; page < 3; ++page) {
    const std::string& group = groups[static_cast<size_t>(page * 4 + 1)];
    EXPECT_NE(inside[static_cast<size_t>(page)].find(group), std::string::npos)
        << inside[static_cast<size_t>(page)];
  }
  EXPECT_NE(halfTexts(pdf, 4, 0, 0)[0].find("Étude Zyx"), std::string::npos);
}

// The widest allocation numbers the program makes (ten wide letters) are set smaller rather
// than wrapped or run into the subject number beside them.
TEST_F(EnvelopeCards, WideAllocationNumbersStayOnOneLine) {
  RandomList list = testing::sixtySubjects();
  for (size_t s = 1; s < list.codes.size(); ++s) list.codes[s] = std::string(10, 'W');
  const std::string pdf = write(list, options(EnvelopeSet::Sealed, 4), "wide.pdf");
  const std::string outside = halfTexts(pdf, 4, 1, 0)[0];
  EXPECT_NE(outside.find("Subject number WWWWWWWWWW 2 Open only"), std::string::npos) << outside;
  EXPECT_TRUE(halfTexts(pdf, 4, 1, 1)[0].ends_with("Allocation number WWWWWWWWWW"));
}

TEST_F(EnvelopeCards, FontsAreEmbeddedAndTheFileDependsOnlyOnItsInputs) {
  const RandomList list = testing::sixtySubjects();
  const std::string first = write(list, options(EnvelopeSet::Sealed, 4), "first.pdf");
  const std::string second = write(list, options(EnvelopeSet::Sealed, 4), "second.pdf");
  expectFontsEmbedded(first);
  const std::string bytes = testing::readFile(first);
  EXPECT_EQ(bytes, testing::readFile(second));
  // The only dates in the file are the given time (Cairo 1.16 writes them without "D:").
  const std::regex date("Date \\(([^)]*)\\)");
  int dates = 0;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), date);
       it != std::sregex_iterator(); ++it, ++dates) {
    EXPECT_TRUE((*it)[1] == "D:20261218010203Z" || (*it)[1] == "20261218010203Z") << (*it)[0];
  }
  EXPECT_EQ(dates, 2);
  const std::string info = run("/usr/bin/pdfinfo", {"-isodates", first});
  EXPECT_NE(info.find("Title:           Zyx-Study 7: Sealed envelopes\n"), std::string::npos)
      << info;
  EXPECT_NE(info.find("CreationDate:    2026-12-18T01:02:03Z"), std::string::npos) << info;
  EXPECT_NE(info.find("ModDate:         2026-12-18T01:02:03Z"), std::string::npos) << info;
}

// What cannot be printed is refused before a byte is written, naming what is at fault.
TEST_F(EnvelopeCards, RefusesWhatCannotBePrinted) {
  const std::string longName = "Zyx-" + std::string(600, 'w');
  struct Case {
    const char* name;
    std::function<void(RandomList&, EnvelopeOptions&)> change;
    std::string refusal;
  };
  const Case cases[] = {
      {"group name", [&](RandomList& l, EnvelopeOptions&) { l.groupNames[1] = longName; },
       "The group name \"Zyx-wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\" does not fit"},
      {"a megabyte name",
       [](RandomList& l, EnvelopeOptions&) { l.groupNames[0] = std::string(1 << 20, 'm'); },
       "The group name \"mmmm"},
      {"study title", [&](RandomList&, EnvelopeOptions& o) { o.studyTitle = longName; },
       "The study title \"Zyx-www"},
      {"level name",
       [&](RandomList& l, EnvelopeOptions&) { l.strata[2].label = "Stratum 3 of 4: " + longName; },
       "The stratum \"Stratum 3 of 4: Zyx-www"},
      {"three cards a page", [](RandomList&, EnvelopeOptions& o) { o.cardsPerPage = 3; },
       "Cards per page must be 1, 2 or 4"},
      {"time without its zone",
       [](RandomList&, EnvelopeOptions& o) { o.createdUtc = "2026-12-18T01:02:03"; },
       "The creation time \"2026-12-18T01:02:03\" is not of the form YYYY-MM-DDThh:mm:ssZ"},
      {"month 13", [](RandomList&, EnvelopeOptions& o) { o.createdUtc = "2026-13-18T01:02:03Z"; },
       "The creation time \"2026-13-18T01:02:03Z\" is not of the form"},
      {"no subjects", [](RandomList& l, EnvelopeOptions&) { l.blocks.clear(); },
       "The list has no subjects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RandomList list = testing::sixtySubjects();
    EnvelopeOptions o = options(EnvelopeSet::CodeBreak, 4);
    c.change(list, o);
    const std::optional<std::string> refusal = envelopeRefusal(list, o);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->rfind(c.refusal, 0), 0u) << *refusal;
    EXPECT_LT(refusal->size(), 200u);
    std::ostringstream out;
    try {
      writeEnvelopeCards(out, list, o);
      ADD_FAILURE() << "written";
    } catch (const SortilexError& error) {
      EXPECT_EQ(error.description(), *refusal);
      EXPECT_EQ(error.number(), kErrInvalidPropertyValue);
    }
    EXPECT_TRUE(out.str().empty());
  }
  EXPECT_EQ(envelopeRefusal(testing::sixtySubjects(), options(EnvelopeSet::Sealed, 1)),
            std::nullopt);
}

TEST_F(EnvelopeCards, AFailingStreamIsAnError) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  try {
    writeEnvelopeCards(out, testing::sixtySubjects(), options(EnvelopeSet::Sealed, 4));
    ADD_FAILURE() << "no error";
  } catch (const SortilexError& error) {
    EXPECT_EQ(error.number(), kErrPathFileAccess);
  }
}

// Which fonts "Sans" finds depends on the machine: the cards must come out whole from any of the
// font families the project installs, however they measure. Each is rendered in a child whose
// fontconfig knows only that family's folder.
TEST_F(EnvelopeCards, AnyInstalledSansFontMakesWholeCards) {
  const RandomList list = testing::sixtySubjects();
  const struct {
    const char* folder;
    const char* family;
  } fontSets[] = {{"/usr/share/fonts/truetype/dejavu", "DejaVu"},
                  {"/usr/share/fonts/truetype/liberation2", "Liberation"}};
  for (const auto& [folder, family] : fontSets) {
    SCOPED_TRACE(folder);
    const std::string pdf = m_dir.file("one-family.pdf");
    const testing::ForkedResult child = testing::forkedCall([&](std::string& text) {
      const std::string conf = "<fontconfig><dir>" + std::string(folder) + "</dir><cachedir>" +
                               m_dir.file("font-cache") + "</cachedir></fontconfig>";
      FcConfig* config = FcConfigCreate();
      if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(conf.c_str()),
                                          FcTrue) ||
          !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        text = "no fonts";
        return 1;
      }
      pango_cairo_font_map_set_default(nullptr);
      std::ofstream out(pdf, std::ios::binary);
      writeEnvelopeCards(out, list, options(EnvelopeSet::Sealed, 4));
      return 0;
    });
    ASSERT_EQ(child.exitCode, 0) << child.text;
    const std::string fonts = run("/usr/bin/pdffonts", {pdf});
    EXPECT_NE(fonts.find(family), std::string::npos) << fonts;
    expectFontsEmbedded(pdf);
    EXPECT_EQ(halfTexts(pdf, 4, 0, 1)[0],
              groupOfSubject(list)[1] + " Allocation number " + handCode(1));
    EXPECT_NE(halfTexts(pdf, 4, 0, 0)[0].find(handCode(1)), std::string::npos);
  }
}

}  // namespace
}  // namespace sortilex
