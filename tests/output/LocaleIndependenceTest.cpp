// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers in listings, records, reports and messages are written and read the same way
// whatever the C library's locale: the desktop program runs under the user's, where a German
// one writes "0,05" through printf and reads "0.05" as 0 through strtod.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Numbers.h"
#include "engine/RunsReport.h"
#include "output/ListingRecord.h"
#include "report/ReportPage.h"
#include "tests/support/ScopedCLocale.h"
#include "util/FloatText.h"

namespace sortilex {
namespace {

std::string recordedRunsLevel(float level) {
  RecordInputs inputs;
  inputs.seed = 42;
  inputs.options.runsTestLevel = level;
  const std::string json =
      listingRecordJson(inputs, ListingFormat::Text, "list.txt", 11, std::string(64, '0'), "t", "u");
  const std::string written = nlohmann::json::parse(json)["options"]["runs_test_level"].dump();
  try {
    const ListingRecord back = parseListingRecord(json);
    return written + " read back as " +
           floatText(back.options.runsTestLevel.value_or(-1), FloatNotation::Shortest);
  } catch (const RecordFormatError& error) {
    return written + " refused: " + error.message();
  }
}

TEST(LocaleIndependence, NumbersReadAndWrittenAsUnderTheCLocale) {
  struct Case {
    const char* name;
    std::function<std::string()> make;
  };
  const Case cases[] = {
      {"runs test report", [] { return runsTestReport(0.0537f, 0.25f, "."); }},
      {"runs test report, one value", [] { return runsTestReport(1.0f, 1.0f, ","); }},
      {"record's runs test level", [] { return recordedRunsLevel(0.05f); }},
      {"report figure", [] { return reportNumber(-0.12345, 4); }},
      {"float text", [] { return floatText(0.1f, FloatNotation::Shortest); }},
      {"leading number",
       [] { return floatText(float(leadingNumberValue(" 2.5e1x")), FloatNotation::Shortest); }},
  };
  for (const char* locale : {"de_DE.UTF-8", "C.UTF-8"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + ": " + c.name);
      const std::string inC = c.make();
      testing::ScopedCLocale scoped(locale);
      ASSERT_TRUE(scoped.set()) << "scripts/install-deps generates " << locale;
      EXPECT_EQ(c.make(), inC);
    }
  }
}

}  // namespace
}  // namespace sortilex
