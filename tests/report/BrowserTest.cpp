// SPDX-License-Identifier: GPL-3.0-or-later
// The report page in a real browser: Debian's chromium, headless, installed by
// scripts/install-deps. Set SORTILEX_KEEP_BROWSER_OUTPUT=1 to keep the page, DOM, screenshot
// and PDF for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/SubjectCodes.h"
#include "report/BalanceFigures.h"
#include "report/ReportPage.h"
#include "tests/support/FileText.h"
#include "tests/support/RecordingMessages.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) { return testing::readFile(path.string()); }

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// Console lines chromium logs with --enable-logging=stderr: every console message of the
/// page, errors included ("Uncaught ...").
std::vector<std::string> consoleLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(":CONSOLE") != std::string::npos || line.find("Uncaught") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

class ReportInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("chromium")) GTEST_SKIP() << "chromium is not installed (scripts/install-deps)";
    char pattern[] = "/tmp/sortilex-report-browser-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // A page without anything in it tells whether the browser can run here at all.
    write("empty.htm", "<!DOCTYPE html><html><body><p id=\"alive\">alive</p></body></html>");
    const std::string dom = browse("empty.htm", "--dump-dom", "empty");
    if (dom.find("id=\"alive\"") == std::string::npos) {
      GTEST_SKIP() << "chromium cannot run here: " << readAll(m_dir / "empty.err").substr(0, 2000);
    }
  }

  void TearDown() override {
    if (m_dir.empty()) return;
    const char* keep = std::getenv("SORTILEX_KEEP_BROWSER_OUTPUT");
    if (keep != nullptr && std::string(keep) == "1") {
      std::cout << "browser output kept in " << m_dir << "\n";
    } else {
      fs::remove_all(m_dir);
    }
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(m_dir / name, std::ios::binary) << text;
  }

  /// Runs chromium on a page of the scratch folder with one action; returns its standard
  /// output, keeps its standard error in TAG.err.
  std::string browse(const std::string& page, const std::string& action, const std::string& tag) {
    std::string command =
        "timeout 120 chromium --headless --disable-gpu --disable-quic "
        "--no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --enable-logging=stderr "
        "--v=0 --window-size=1000,2600";
    if (geteuid() == 0) command += " --no-sandbox";  // chromium refuses root without it
    command += " --user-data-dir='" + (m_dir / ("profile-" + tag)).string() + "'";
    command += " " + action + " 'file://" + (m_dir / page).string() + "'";
    command += " >'" + (m_dir / (tag + ".out")).string() + "'";
    command += " 2>'" + (m_dir / (tag + ".err")).string() + "'";
    m_status = std::system(command.c_str());
    return readAll(m_dir / (tag + ".out"));
  }

  fs::path m_dir;
  int m_status = 0;
};

TEST_F(ReportInBrowser, FiguresAndPlotsRenderWithoutConsoleErrors) {
  // The console check must see an error when there is one.
  write("faulty.htm",
        "<!DOCTYPE html><html><body><script>throw new Error('planted');</script></body></html>");
  browse("faulty.htm", "--dump-dom", "faulty");
  ASSERT_FALSE(consoleLines(readAll(m_dir / "faulty.err")).empty())
      << "chromium's log no longer shows console errors; the check below would see nothing";

  // A real list: three groups, one named like markup, blocks of 6 and 12, the runs test on.
  RandomizationSettings settings;
  settings.NumberOfGroups = 3;
  settings.GroupNames = {"Placebo", "Drug <script>alert(1)</script>", "Drug \"B\" & C"};
  settings.Schedule = {0, 6, 12, 6, 12, 6, 6, 12};
  settings.CodeAlphaNum = AlphaNumKind::Numeric;
  settings.CodeLength = 3;
  settings.PerformRuns = true;
  settings.SigLevel = 0.05f;
  FixedClock clock(1.5f);
  RandomSource random(clock);
  testing::RecordingMessages messages;
  const SubjectCodes codes = CreateCodeArr(settings, random, BuildAlphaNumChar());
  const AllocationList list =
      allocationListOf(makeScheduleList(settings, codes, random, messages));
  std::mt19937_64 generator(5);
  const BalanceFigures figures = computeBalanceFigures(list, generator);
  ReportInputs inputs;
  inputs.listingName = "three-arms.htm";
  inputs.settingsSummary = {"3 groups", "60 subjects", "Block sizes drawn from 6,12"};
  inputs.seed = "42";
  inputs.programVersion = "1.1.0";
  inputs.generatorVersion = "1";
  inputs.listingSha256 = std::string(64, 'f');
  std::ostringstream page;
  writeReportPage(page, inputs, list, figures);
  write("report.htm", page.str());

  const std::string dom = browse("report.htm", "--dump-dom", "dom");
  EXPECT_EQ(m_status, 0);
  EXPECT_TRUE(consoleLines(readAll(m_dir / "dom.err")).empty())
      << consoleLines(readAll(m_dir / "dom.err")).front();
  // The markup in the name stayed text.
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_NE(dom.find("Drug &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  // The figures, as computed.
  const ListFigures& f = figures.whole;
  EXPECT_NE(dom.find("<td class=\"n\">60</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td class=\"n\">" + std::to_string(f.forcedAllocations) + "</td>"),
            std::string::npos);
  EXPECT_NE(dom.find("<td class=\"n\">" + reportNumber(f.guesses.blockAwareRealized, 2) + "</td>"),
            std::string::npos);
  EXPECT_NE(dom.find("<td class=\"n\">" + reportNumber(f.guesses.blockAwareExpected, 2) + "</td>"),
            std::string::npos);
  EXPECT_NE(dom.find("(exact)"), std::string::npos);
  // The plots: one path per group, one bar per block size.
  EXPECT_EQ(occurrences(dom, "<svg"), 2u);
  EXPECT_EQ(occurrences(dom, "<polyline class=\"group\""), 3u);
  EXPECT_EQ(occurrences(dom, "<rect class=\"bar\""), f.blockSizes.size());
  EXPECT_EQ(occurrences(dom, "<span>"), 7u);  // a runs test value per block

  browse("report.htm", "--screenshot='" + (m_dir / "report.png").string() + "'", "shot");
  const std::string png = readAll(m_dir / "report.png");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  browse("report.htm",
         "--no-pdf-header-footer --print-to-pdf='" + (m_dir / "report.pdf").string() + "'", "pdf");
  const std::string pdf = readAll(m_dir / "report.pdf");
  ASSERT_GT(pdf.size(), 4u);
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
  if (onPath("pdfinfo")) {
    std::system(("pdfinfo '" + (m_dir / "report.pdf").string() + "' >'" +
                 (m_dir / "pdfinfo.txt").string() + "' 2>&1")
                    .c_str());
    EXPECT_NE(readAll(m_dir / "pdfinfo.txt").find("(A4)"), std::string::npos);
  }
}

/// The text of each page of a PDF, by pdftotext.
std::vector<std::string> pdfPages(const fs::path& pdf, const fs::path& dir) {
  std::vector<std::string> pages;
  for (int page = 1;; ++page) {
    const fs::path text = dir / ("page-" + std::to_string(page) + ".txt");
    const std::string command = "pdftotext -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf.string() + "' '" + text.string() +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0 || !fs::exists(text)) break;
    pages.push_back(readAll(text));
  }
  return pages;
}

// Sixteen groups with names of several lines each: their table runs over more than a page.
// Printed, each row stays on one page and every page of the table starts with its header row.
TEST_F(ReportInBrowser, PrintedTablesKeepRowsWholeAndRepeatTheirHeader) {
  if (!onPath("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps)";
  AllocationList list;
  for (int g = 1; g <= 16; ++g) {
    // The plot's legend shows the first 28 characters only: the markers are beyond them.
    std::string name = "A group of this trial, named: Begin" + std::to_string(g);
    for (int word = 0; word < 40; ++word) name += " arm" + std::to_string(word);
    list.groupNames.push_back(name + " Finish" + std::to_string(g));
  }
  AllocationBlock block;
  for (int16_t g = 1; g <= 16; ++g) block.groupRows.push_back(g);
  list.blocks.assign(3, block);
  std::mt19937_64 generator(5);
  const BalanceFigures figures = computeBalanceFigures(list, generator);
  std::ostringstream page;
  writeReportPage(page, ReportInputs{}, list, figures);
  write("long.htm", page.str());
  browse("long.htm",
         "--no-pdf-header-footer --print-to-pdf='" + (m_dir / "long.pdf").string() + "'", "long");
  const std::vector<std::string> pages = pdfPages(m_dir / "long.pdf", m_dir);
  ASSERT_GE(pages.size(), 2u);

  int pagesOfTheTable = 0;
  for (int g = 1; g <= 16; ++g) {
    const std::string begin = "Begin" + std::to_string(g) + " ";
    const std::string finish = "Finish" + std::to_string(g) + "\n";
    // Page of the row's first and last line: the table shows each name in full, once.
    int beginPage = -1, finishPage = -1;
    for (size_t p = 0; p < pages.size(); ++p) {
      if (pages[p].find(begin) != std::string::npos) beginPage = static_cast<int>(p);
      if (pages[p].find(finish) != std::string::npos) finishPage = static_cast<int>(p);
    }
    ASSERT_GE(beginPage, 0) << g;
    EXPECT_EQ(beginPage, finishPage) << "the row of group " << g << " is split across pages";
  }
  for (const std::string& text : pages) {
    if (text.find("Begin") == std::string::npos) continue;
    ++pagesOfTheTable;
    EXPECT_NE(text.find("Target share"), std::string::npos) << "a page of rows without header";
  }
  EXPECT_GE(pagesOfTheTable, 2);
}

}  // namespace
}  // namespace sortilex
