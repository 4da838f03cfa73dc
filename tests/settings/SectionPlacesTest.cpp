// SPDX-License-Identifier: GPL-3.0-or-later
// The sections after the value lines stand in one order, each once: a known header anywhere else
// is read where it may stand, or refused by name, never silently passed over.
#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsFile.h"
#include "tests/settings/ValueLines.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Appends optional sections to the shared value lines and applies the text to fresh settings. The
// first test takes sections in their order, with some left out, and compares the resulting
// settings. The second repeats or misplaces a header and compares the error number, the header
// named and the line. Both put their cases together from the four section texts below.
const std::string& kValueLines = testing::kValueLines;
const std::string kSeed =
    "[Seed: empty for a new seed every time]\r\n42\r\n[Record: 0-Off, 1-On]\r\n1\r\n";
// One factor with two levels, N and S. The empty line after each level belongs to the section.
const std::string kStrata =
    "[Strata: number of factors (0 - 8)]\r\n1\r\n[Factor]\r\nSite\r\nsite\r\n0\r\n2\r\nN\r\n\r\n"
    "S\r\n\r\n";
const std::string kCodes =
    "[REDCap group codes: one line for each distinct group name]\r\n7\r\n8\r\n";
const std::string kReport = "[Report: 0-Off, 1-On]\r\n0\r\n";

TEST(SectionPlaces, SectionsInTheirOrderAreReadAndAnyMayBeLeftOut) {
  struct Case {
    const char* name;
    std::string tail;
    std::optional<uint64_t> seed;
    bool stratified;
    std::vector<std::string> codes;
    bool reports;
  };
  // A section left out gives its default: no seed, no strata, no codes, reports on. In the last
  // case [Sample Size] heads a value line, not one of the later sections, so it passes as the
  // user's own text.
  const Case cases[] = {
      {"all four", kSeed + kStrata + kCodes + kReport, 42, true, {"7", "8"}, false},
      {"strata without the seed section", kStrata + kCodes, std::nullopt, true, {"7", "8"}, true},
      {"group codes without strata", kCodes + kReport, std::nullopt, false, {"7", "8"}, false},
      {"the user's own lines after them",
       kSeed + kReport + "notes\r\n[Sample Size]\r\n",
       42,
       false,
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RandomizationSettings settings;
    PlainSettingsModel model(settings);
    applySettingsText(kValueLines + c.tail, model);
    EXPECT_EQ(settings.ListSeed, c.seed);
    EXPECT_EQ(settings.Strata.stratified(), c.stratified);
    EXPECT_EQ(settings.GroupCodes, c.codes);
    EXPECT_EQ(settings.WriteReports, c.reports);
  }
}

TEST(SectionPlaces, AKnownHeaderOutOfItsPlaceIsRefusedByName) {
  struct Case {
    const char* name;
    std::string tail;
    std::string header;
    int line;
  };
  const Case cases[] = {
      {"the seed section after the user's own line", "notes\r\n" + kSeed,
       "[Seed: empty for a new seed every time]", 23},
      {"the seed section twice", kSeed + kSeed, "[Seed: empty for a new seed every time]", 26},
      {"strata after the report", kSeed + kReport + kStrata, "[Strata: number of factors (0 - 8)]",
       28},
      {"strata after the group codes", kCodes + kStrata, "[Strata: number of factors (0 - 8)]", 25},
      {"a record header alone", "[Record: 0-Off, 1-On]\r\n0\r\n", "[Record: 0-Off, 1-On]", 22},
      {"the report twice", kReport + kReport, "[Report: 0-Off, 1-On]", 24},
      // Lines after the sections that are not valid UTF-8 do not hide a header among them.
      {"behind a Windows-1252 line", "Caf\xE9\r\n" + kReport, "[Report: 0-Off, 1-On]", 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RandomizationSettings settings;
    PlainSettingsModel model(settings);
    try {
      applySettingsText(kValueLines + c.tail, model);
      ADD_FAILURE() << "read without error";
    } catch (const SortilexError& error) {
      EXPECT_EQ(error.number(), kErrInvalidPropertyValue);
      // rfind() from position 0 can match only at the start, so whatever follows the line number
      // is left open.
      EXPECT_EQ(
          error.description().rfind(
              c.header + ": stands out of its place (line " + std::to_string(c.line) + ")", 0),
          0u)
          << error.description();
    }
  }
}

}  // namespace
}  // namespace sortilex
