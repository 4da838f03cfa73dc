// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV listing as other programs read it: Python's csv module (RFC 4180 as spreadsheets
// write it) and LibreOffice Calc's import, headless. Both are Debian packages that
// scripts/install-deps installs; where one is missing here its test is skipped with a note.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "strata/CsvListing.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/ScratchFolder.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

// Two strata of one block of two: names with everything a CSV field can hold, and names a
// spreadsheet would take for formulas or numbers.
struct HostileList {
  RandomList list;
  Stratification strata{{StratumFactor{"=1+1", "", false, {{"-A, \"north\"", ""}, {"@B", ""}}},
                         StratumFactor{"Sex\tgiven", "", false, {{"F", ""}, {"+M", ""}}}}};
  HostileList() {
    list.groupNames = {"=HYPERLINK(\"http://example.invalid\",\"open\")", "=cmd|' /C calc'!A0",
                       "+41", "Dr\xC3\xBCg \"B\"\r\nnew"};
    list.codes = {"", "001", "002", "003", "004"};
    list.strata = {ListStratum{"", {0, 1}}, ListStratum{"", {1, 0}}};
    list.blocks = {ListBlock{0, 1, 1, {1, 3}, {}}, ListBlock{1, 1, 3, {4, 2}, {}}};
  }
  std::string csv(CsvForm form) const {
    std::ostringstream out;
    writeCsvListing(out, list, strata, form);
    return out.str();
  }
};

// What a reader must find in the guarded listing: every name as typed, behind a "'" where it
// starts like a formula.
const std::vector<std::vector<std::string>> kGuardedRows = {
    {"stratum", "'=1+1", "Sex\tgiven", "block", "block_size", "position", "subject", "code",
     "group_number", "group"},
    {"1", "'-A, \"north\"", "'+M", "1", "2", "1", "1", "001", "1",
     "'=HYPERLINK(\"http://example.invalid\",\"open\")"},
    {"1", "'-A, \"north\"", "'+M", "1", "2", "2", "2", "002", "3", "'+41"},
    {"2", "'@B", "F", "1", "2", "1", "3", "003", "4", "Dr\xC3\xBCg \"B\"\r\nnew"},
    {"2", "'@B", "F", "1", "2", "2", "4", "004", "2", "'=cmd|' /C calc'!A0"},
};

TEST(CsvImport, PythonsCsvModuleReadsEveryFieldBack) {
  const auto python = onPath("python3");
  if (!python) GTEST_SKIP() << "python3 is not installed (scripts/install-deps installs it)";
  testing::ScratchFolder scratch("sortilex-csv-python");
  ASSERT_FALSE(scratch.path().empty());
  const HostileList hostile;
  testing::writeFile(scratch.file("list.csv"), hostile.csv(CsvForm::Guarded));
  const char* script =
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    rows = list(csv.reader(f, strict=True))\n"
      "sys.stdout.write(json.dumps(rows))\n";
  const testing::ChildResult run =
      testing::runChild(*python, {"-c", script, scratch.file("list.csv")});
  ASSERT_TRUE(run.exited && run.exitCode == 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out).get<std::vector<std::vector<std::string>>>(),
            kGuardedRows);
}

/// Calc's own form of a cell's text in its flat XML file.
std::string xmlText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Imported as a user opens a CSV file (comma, double quotes, UTF-8), the guarded listing has no
// formula cell and keeps "+41" as text; the same list in the unguarded form of 1.1.0 shows that
// this import does evaluate formulas and turn "+41" into a number.
TEST(CsvImport, LibreOfficeImportsNoFormula) {
  const auto soffice = onPath("soffice");
  if (!soffice) {
    GTEST_SKIP() << "soffice is not installed (scripts/install-deps installs "
                    "libreoffice-calc-nogui)";
  }
  testing::ScratchFolder scratch("sortilex-csv-calc");
  ASSERT_FALSE(scratch.path().empty());
  const HostileList hostile;
  testing::writeFile(scratch.file("guarded.csv"), hostile.csv(CsvForm::Guarded));
  testing::writeFile(scratch.file("plain.csv"), hostile.csv(CsvForm::Release110));
  // Its own profile, so that neither a user's settings nor a running Calc take part.
  const testing::ChildResult run = testing::runChild(
      *soffice,
      {"-env:UserInstallation=file://" + scratch.file("profile"), "--headless", "--norestore",
       "--infilter=CSV:44,34,76,1", "--convert-to", "fods", "--outdir", scratch.file("out"),
       scratch.file("guarded.csv"), scratch.file("plain.csv")},
      std::chrono::seconds(240), scratch.path().string());
  ASSERT_TRUE(run.exited && run.exitCode == 0) << run.out << run.err;
  const std::string guarded = testing::readFile(scratch.file("out/guarded.fods"));
  const std::string plain = testing::readFile(scratch.file("out/plain.fods"));
  ASSERT_FALSE(guarded.empty()) << run.out << run.err;
  ASSERT_FALSE(plain.empty()) << run.out << run.err;

  EXPECT_GT(occurrences(plain, "table:formula="), 0u);
  EXPECT_EQ(plain.find("<text:p>+41</text:p>"), std::string::npos);
  EXPECT_EQ(occurrences(guarded, "table:formula="), 0u);
  for (const char* name :
       {"'=1+1", "'-A, \"north\"", "'@B", "'+M", "'=HYPERLINK(\"http://example.invalid\",\"open\")",
        "'=cmd|' /C calc'!A0", "'+41"}) {
    EXPECT_NE(guarded.find("<text:p>" + xmlText(name) + "</text:p>"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace sortilex
