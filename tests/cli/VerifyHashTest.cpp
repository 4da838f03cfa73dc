// SPDX-License-Identifier: GPL-3.0-or-later
// A listing whose bytes are still the list its record describes, but whose record names another
// SHA-256, is refused: the hash in the record is what a signature or a filed copy vouches for.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/ScratchFolder.h"
#include "util/Sha256.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runCli;
using testing::writeFile;

const std::string kThreeArms = std::string(SORTILEX_TEST_DATA) + "/settings/three-arms.stg";

TEST(VerifyHash, ARecordNamingAnotherHashFailsAlthoughTheListMatches) {
  const testing::ScratchFolder dir("sortilex-verify-hash");
  ASSERT_FALSE(dir.path().empty());
  struct Case {
    const char* listing;
    std::vector<std::string> format;
    const char* hashOf;  // the bytes whose SHA-256 the record is given; null: one digit changed
  };
  const Case cases[] = {
      {"list.txt", {}, nullptr},
      {"list.htm", {"--border"}, ""},
      {"list.csv", {}, "A01: Placebo\r\n"},
      {"list.lst", {"--format", "window"}, nullptr},
  };
  for (const Case& c : cases) {
    for (const std::string command : {"verify", "report"}) {
      SCOPED_TRACE(std::string(c.listing) + " " + command);
      const std::string listing = dir.file(c.listing);
      const std::string recordPath = listing + ".record.json";
      std::vector<std::string> args = {"--seed", "42", "-o", listing};
      args.insert(args.end(), c.format.begin(), c.format.end());
      args.push_back(kThreeArms);
      const auto made = runCli(args);
      ASSERT_EQ(made.exitCode, 0) << made.err;
      ASSERT_EQ(runCli({command, listing}).exitCode, 0);  // untouched, it passes
      fs::remove(listing + ".report.htm");

      nlohmann::json record = nlohmann::json::parse(readFile(recordPath));
      std::string hash = record["listing"]["sha256"];
      ASSERT_EQ(hash, sha256Hex(readFile(listing)));
      if (c.hashOf) {
        hash = sha256Hex(c.hashOf);
      } else {
        hash[17] = hash[17] == '0' ? '1' : '0';
      }
      record["listing"]["sha256"] = hash;
      writeFile(recordPath, record.dump(2));

      const auto run = runCli({command, listing});
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("its SHA-256 does not match the record"), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find(hash), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_FALSE(fs::exists(listing + ".report.htm"));  // no report of a refused listing
    }
  }
}

}  // namespace
}  // namespace sortilex
