// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/ListSeed.h"
#include "settings/SettingsFile.h"
#include "tests/settings/ValueLines.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Checks the section with the list seed and the record choice both ways: what applySettingsText()
// accepts or refuses, and what settingsFileText() writes. section() builds its four lines, which
// the tests put after the shared value lines. readText() applies a text to settings that hold
// other values beforehand, so a value the file failed to set shows in the Read it returns.
const std::string& kPartLines = testing::kValueLines;

// Takes text instead of numbers, so a case can hold "1e3" or a blank before a digit. An empty
// value still gets its line.
std::string section(const std::string& seed, const std::string& record) {
  return "[Seed: empty for a new seed every time]\r\n" + seed + "\r\n[Record: 0-Off, 1-On]\r\n" +
         record + "\r\n";
}

struct Read {
  std::optional<uint64_t> seed;
  bool records;
  float sigLevel;
};

// An error from the reader passes through to the caller, and then no Read comes back.
Read readText(const std::string& text) {
  RandomizationSettings settings;
  settings.ListSeed = 999;  // what a file must replace
  settings.WriteRecords = false;
  settings.SigLevel = 0.2f;
  PlainSettingsModel model(settings);
  applySettingsText(text, model);
  return {settings.ListSeed, settings.WriteRecords, settings.SigLevel};
}

TEST(SeedSection, ReadsWhereItMustStandAndNowhereElse) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<uint64_t> seed;
    bool records;
  };
  // The largest seed is 2^64 - 1, above the signed 64-bit range, hence the ull suffix. A header
  // with a blank at its end is not recognised, so its 42 is not read as a seed.
  const Case cases[] = {
      {"no section: a new seed every time, records on", kPartLines, std::nullopt, true},
      {"a seed, records off", kPartLines + section("42", "0"), 42, false},
      {"the largest seed", kPartLines + section("18446744073709551615", "1"),
       18446744073709551615ull, true},
      {"an empty seed line", kPartLines + section("", "1"), std::nullopt, true},
      {"other lines of the user's own after it", kPartLines + section("42", "0") + "my notes\r\n",
       42, false},
      {"a header that is not exactly ours",
       kPartLines + "[Seed: empty for a new seed every time] \r\n42\r\n", std::nullopt, true},
      {"LF line ends",
       [] {
         std::string t = kPartLines + section("7", "0");
         std::string lf;
         // Drops the CR from the value lines too, so the whole text has LF ends.
         for (char c : t)
           if (c != '\r') lf += c;
         return lf;
       }(),
       7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = readText(c.text);
    EXPECT_EQ(read.seed, c.seed);
    EXPECT_EQ(read.records, c.records);
    EXPECT_FLOAT_EQ(read.sigLevel, 0.05f);
  }
}

TEST(SeedSection, RefusesValuesOutOfRangeWithTheErrorReport) {
  // Each pair has just one bad value. 18446744073709551616 is one above the largest seed. An empty
  // record choice is refused, although an empty seed is a valid choice.
  const std::pair<std::string, std::string> cases[] = {
      {"-1", "1"}, {"1e3", "1"}, {"18446744073709551616", "1"},
      {" 5", "1"}, {"5x", "1"},  {"5", "2"},
      {"5", ""},   {"5", " 1"},
  };
  for (const auto& [seed, record] : cases) {
    SCOPED_TRACE(seed + "/" + record);
    try {
      readText(kPartLines + section(seed, record));
      ADD_FAILURE() << "accepted";
    } catch (const SortilexError& e) {
      EXPECT_EQ(e.number(), kErrInvalidPropertyValue);
      // The description names the section and the value at fault.
      const bool seedBad = !parseListSeed(seed);
      // With one bad value in each pair, asking parseListSeed() about the seed settles which of
      // the two messages must come.
      const std::string expected =
          seedBad ? "[Seed: empty for a new seed every time]: \"" + seed +
                        "\" is not a seed (0 to 18446744073709551615)"
                  : "[Record: 0-Off, 1-On]: \"" + record + "\" is not a record choice (0 or 1)";
      EXPECT_EQ(e.description(), expected);
    }
  }
  // A section cut short is past the end of the file.
  try {
    // The seed itself is valid here; the record header and its value are missing, so the error is
    // the end of the file and not a bad value.
    readText(kPartLines + "[Seed: empty for a new seed every time]\r\n42\r\n");
    ADD_FAILURE() << "accepted";
  } catch (const SortilexError& e) {
    EXPECT_EQ(e.number(), kErrInputPastEndOfFile);
  }
}

TEST(SeedSection, WrittenOnlyForChoicesOtherThanTheDefaults) {
  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  applySettingsText(kPartLines, model);
  // With the defaults, writing gives back the value lines byte for byte, with no section after
  // them.
  EXPECT_EQ(settingsFileText(PlainSettingsModel::valuesOf(settings)), kPartLines);

  // Each pair leaves the defaults in one value, yet both values are written: "0" and "1" for the
  // first, an empty line and "0" for the second. Seed 0 is a real seed and must not be taken for
  // no seed.
  for (const auto& [seed, records] :
       {std::pair{std::optional<uint64_t>(0), true}, std::pair{std::optional<uint64_t>(), false}}) {
    settings.ListSeed = seed;
    settings.WriteRecords = records;
    const std::string text = settingsFileText(PlainSettingsModel::valuesOf(settings));
    EXPECT_EQ(text, kPartLines + section(seed ? "0" : "", records ? "1" : "0"));
    const Read read = readText(text);
    EXPECT_EQ(read.seed, seed);
    EXPECT_EQ(read.records, records);
  }
}

}  // namespace
}  // namespace sortilex
