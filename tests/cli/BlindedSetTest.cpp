// SPDX-License-Identifier: GPL-3.0-or-later
// A blinded list through the tool as a user runs it: the site list, its key, the envelope cards,
// their record and report as one set; what each file shows and who may read it; verify over
// the whole set; refusals; the companions an earlier set leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/ScratchFolder.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runCli;
using testing::writeFile;

const std::string kData = SORTILEX_TEST_DATA;
const char* const kGroups[] = {"Placebo", "Drug A", "Drug B"};

class BlindedSet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    // Two factors (Site, Sex): four strata of 15 subjects, three groups, a study title.
    std::string text = readFile(kData + "/settings/strata-two-factors.stg");
    const std::string sample = "[Sample Size]\r\n12\r\n";
    ASSERT_NE(text.find(sample), std::string::npos);
    text.replace(text.find(sample), sample.size(), "[Sample Size]\r\n15\r\n");
    text += "[Study title]\r\nTRIAL-7 Pilot\r\n";
    settings = path("s.stg");
    writeFile(settings, text);
  }
  std::string path(const std::string& name) const { return scratch.file(name); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  testing::ScratchFolder scratch{"sortilex-blinded"};
  const fs::path& dir = scratch.path();
  std::string settings;
};

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

int pdfPages(const std::string& pdf) {
  const auto run = testing::runChild("/usr/bin/pdfinfo", {pdf});
  const size_t at = run.out.find("Pages:");
  if (run.exitCode != 0 || at == std::string::npos) return -1;
  return std::stoi(run.out.substr(at + 6));
}

void flipByte(const std::string& path, size_t at) {
  std::string bytes = readFile(path);
  ASSERT_LT(at, bytes.size());
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  writeFile(path, bytes);
}

TEST_F(BlindedSet, EveryKindWritesItsSetWhichVerifiesAndATouchedFileFails) {
  struct Kind {
    const char* site;
    const char* key;
    int cardsPerPage;
  };
  const Kind kinds[] = {{"list.htm", "list.htm.key.htm", 4},
                        {"list.txt", "list.txt.key.txt", 2},
                        {"list.csv", "list.csv.key.csv", 1}};
  // An ordinary listing in the same folder: the mode the site list must have.
  ASSERT_EQ(runCli({"--seed", "5", "-o", path("plain.txt"), "--no-record", "--no-report", settings})
                .exitCode,
            0);
  const mode_t listingMode = modeOf(path("plain.txt"));
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.site);
    const std::string site = path(kind.site);
    const std::string perPage = std::to_string(kind.cardsPerPage);
    const auto run = runCli({"--seed", "5", "-o", site, "--blinded", "--code-break",
                             "--cards-per-page", perPage, settings});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Unblinding key: " + path(kind.key)), std::string::npos) << run.err;

    EXPECT_EQ(modeOf(site), listingMode);
    for (const std::string& name :
         {std::string(kind.key), std::string(kind.site) + ".envelopes.pdf",
          std::string(kind.site) + ".code-break.pdf", std::string(kind.site) + ".record.json",
          std::string(kind.site) + ".report.htm"}) {
      EXPECT_EQ(modeOf(path(name)), 0600u) << name;
    }
    // The site list shows no group; the key shows them all.
    const std::string siteText = readFile(site);
    const std::string keyText = readFile(path(kind.key));
    const bool csv = std::string(kind.site) == "list.csv";
    // A CSV file's first record is its header: no title line.
    EXPECT_EQ(siteText.find("TRIAL-7 Pilot") != std::string::npos, !csv);
    for (const char* group : kGroups) {
      EXPECT_EQ(siteText.find(group), std::string::npos) << group;
      EXPECT_NE(keyText.find(group), std::string::npos) << group;
    }
    EXPECT_EQ(keyText.find("Unblinding key: restricted") != std::string::npos, !csv);

    const auto record = nlohmann::json::parse(readFile(site + ".record.json"));
    // Each stratum takes the sample size, in whole blocks: one card per subject of the list.
    int subjects = 0;
    for (const auto& [name, count] : record["counts"].items()) subjects += count.get<int>();
    EXPECT_GE(subjects, 4 * 15);
    const int pages = (subjects + kind.cardsPerPage - 1) / kind.cardsPerPage;
    EXPECT_EQ(pdfPages(site + ".envelopes.pdf"), pages);
    EXPECT_EQ(pdfPages(site + ".code-break.pdf"), pages);

    EXPECT_EQ(record["format_version"], 3);
    EXPECT_EQ(record["listing"]["file"], kind.site);
    EXPECT_EQ(record["blinded"]["cards_per_page"], kind.cardsPerPage);
    EXPECT_EQ(record["blinded"]["files"].size(), 4u);

    const auto verified = runCli({"verify", site});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("code-break: " + std::string(kind.site) + ".code-break.pdf"),
              std::string::npos)
        << verified.out;

    // A changed byte in any file of the set fails verify; the file is named.
    for (const std::string& touched :
         {std::string(kind.key), std::string(kind.site) + ".envelopes.pdf",
          std::string(kind.site) + ".code-break.pdf", std::string(kind.site)}) {
      SCOPED_TRACE(touched);
      const std::string before = readFile(path(touched));
      flipByte(path(touched), before.size() / 2);
      const auto tampered = runCli({"verify", site});
      EXPECT_EQ(tampered.exitCode, 1) << tampered.err;
      EXPECT_NE(tampered.err.find(touched), std::string::npos) << tampered.err;
      writeFile(path(touched), before);
    }
    // A missing card file cannot be read: exit 2.
    fs::rename(site + ".envelopes.pdf", path("aside.pdf"));
    EXPECT_EQ(runCli({"verify", site}).exitCode, 2);
    fs::rename(path("aside.pdf"), site + ".envelopes.pdf");
    EXPECT_EQ(runCli({"verify", site}).exitCode, 0);
  }
}

TEST_F(BlindedSet, TheStudyTitleHeadsTheListingsAndTheReportAndIsPartOfTheRecord) {
  for (const char* name : {"t.htm", "t.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(runCli({"--seed", "3", "-o", path(name), settings}).exitCode, 0);
    const std::string listing = readFile(path(name));
    const std::string heading =
        std::string(name) == "t.htm" ? "<h1>TRIAL-7 Pilot</h1>\r\n" : "TRIAL-7 Pilot\r\n\r\n";
    // Once, before the first stratum.
    EXPECT_LT(listing.find(heading), listing.find("Stratum 1"));
    EXPECT_EQ(listing.find("TRIAL-7", listing.find(heading) + heading.size()), std::string::npos);
    EXPECT_NE(readFile(path(name) + ".report.htm").find("study: TRIAL-7 Pilot"), std::string::npos);
    const auto record = nlohmann::json::parse(readFile(path(name) + ".record.json"));
    EXPECT_NE(record["settings"].get<std::string>().find("[Study title]\r\nTRIAL-7 Pilot"),
              std::string::npos);
    EXPECT_EQ(runCli({"verify", path(name)}).exitCode, 0);
  }
}

TEST_F(BlindedSet, CardsVerifiedWhereOtherFontsAreFoundAreCheckedByTheirHash) {
  const std::string site = path("l.htm");
  ASSERT_EQ(runCli({"--seed", "4", "-o", site, "--blinded", "--code-break", settings}).exitCode, 0);
  // Another machine: "Sans" is the monospace family, as fontconfig finds it.
  writeFile(path("fonts.conf"),
            "<?xml version=\"1.0\"?>\n<fontconfig>\n  <match target=\"pattern\">\n"
            "    <test qual=\"first\" name=\"family\"><string>Sans</string></test>\n"
            "    <edit name=\"family\" mode=\"prepend_first\" binding=\"strong\">"
            "<string>monospace</string></edit>\n  </match>\n"
            "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n");
  const char* before = std::getenv("FONTCONFIG_FILE");
  const std::string kept = before ? before : "";
  ::setenv("FONTCONFIG_FILE", path("fonts.conf").c_str(), 1);
  const auto run = runCli({"verify", site});
  if (before) {
    ::setenv("FONTCONFIG_FILE", kept.c_str(), 1);
  } else {
    ::unsetenv("FONTCONFIG_FILE");
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  if (run.out.find("its SHA-256 matches the record, but") == std::string::npos) {
    GTEST_SKIP() << "this machine's monospace family sets the cards as its Sans does";
  }
  // A changed byte still fails, whatever the fonts.
  flipByte(site + ".envelopes.pdf", 1000);
  EXPECT_EQ(runCli({"verify", site}).exitCode, 1);
}

TEST_F(BlindedSet, AVersionThreeRecordIsReadStrictly) {
  using Json = nlohmann::ordered_json;
  const std::string site = path("l.txt");
  ASSERT_EQ(runCli({"--seed", "8", "-o", site, "--blinded", settings}).exitCode, 0);
  const std::string original = readFile(site + ".record.json");
  struct Tampering {
    const char* name;
    std::function<void(Json&)> change;
    int status;
    const char* message;
  };
  const Tampering cases[] = {
      {"the key's hash", [](Json& j) { j["blinded"]["files"][1]["sha256"] = std::string(64, 'b'); },
       1, "l.txt.key.txt: its SHA-256 does not match the record"},
      {"code-break said on with three files", [](Json& j) { j["blinded"]["code_break"] = true; }, 2,
       "member \"blinded.files\" does not hold 4 files"},
      {"three cards per page", [](Json& j) { j["blinded"]["cards_per_page"] = 3; }, 2,
       "member \"blinded.cards_per_page\" is not 1, 2 or 4"},
      {"another site list", [](Json& j) { j["blinded"]["files"][0]["file"] = "other.txt"; }, 2,
       "member \"blinded.files[0]\" is not the site list the member \"listing\" describes"},
      {"a member of its own in a file", [](Json& j) { j["blinded"]["files"][2]["note"] = "x"; }, 2,
       "member \"blinded.files[2].note\" is not a member that format version 3 defines"},
      {"a REDCap pair's member",
       [](Json& j) {
         j["redcap"] = {{"table", "production"}};
       },
       2, "member \"redcap.table\" is not a member that format version 3 defines"},
      {"the window kind", [](Json& j) { j["listing"]["kind"] = "window"; }, 2,
       "member \"listing.kind\" is not html, text or csv, as a site list is"},
      {"a version 1 record with a blinded member", [](Json& j) { j["format_version"] = 1; }, 2,
       "member \"blinded\" is not a member that format version 1 defines"},
  };
  for (const Tampering& c : cases) {
    SCOPED_TRACE(c.name);
    Json record = Json::parse(original);
    c.change(record);
    writeFile(path("tampered.json"), record.dump(2));
    const auto run = runCli({"verify", site, path("tampered.json")});
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST_F(BlindedSet, ABlindedListGoesToAFileOnlyAndOutOfRangeOptionsAreUsageErrors) {
  struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  const Refusal refusals[] = {
      {"standard output", {"--blinded"}, "Blinded outputs are written to a file only"},
      {"standard output by name", {"--blinded", "-o", "/dev/stdout"}, "to a file only"},
      {"the window format",
       {"--blinded", "--format", "window", "-o", "{dir}/w.txt"},
       "to a file only"},
      {"three cards per page",
       {"--blinded", "--cards-per-page", "3", "-o", "{dir}/l.txt"},
       "--cards-per-page must be 1, 2 or 4"},
      {"no cards per page",
       {"--blinded", "--cards-per-page", "", "-o", "{dir}/l.txt"},
       "--cards-per-page must be 1, 2 or 4"},
      {"code-break without a blinded list",
       {"--code-break", "-o", "{dir}/l.txt"},
       "belong to a blinded list"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    std::vector<std::string> args = refusal.args;
    for (std::string& arg : args) {
      if (arg.rfind("{dir}", 0) == 0) arg = path(arg.substr(6));
    }
    args.push_back(settings);
    const auto run = runCli(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(files(), std::vector<std::string>{"s.stg"});
  }
}

TEST_F(BlindedSet, AGroupNameTooLongForItsCardIsRefusedBeforeAnythingIsWritten) {
  std::string text = readFile(settings);
  text.replace(text.find("Drug B"), 6, std::string(400, 'W'));
  writeFile(settings, text);
  const auto run = runCli({"-o", path("l.htm"), "--blinded", settings});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("The group name"), std::string::npos) << run.err;
  EXPECT_EQ(files(), std::vector<std::string>{"s.stg"});
}

TEST_F(BlindedSet, ASetRemovesTheFilesOfAnEarlierSetThatDescribeAnotherList) {
  struct Step {
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  const std::vector<std::string> ordinary = {"l.txt", "l.txt.record.json", "l.txt.report.htm",
                                             "s.stg"};
  std::vector<std::string> withCodeBreak = {
      "l.txt",         "l.txt.code-break.pdf", "l.txt.envelopes.pdf",
      "l.txt.key.txt", "l.txt.record.json",    "l.txt.report.htm",
      "s.stg"};
  std::vector<std::string> sealedOnly = withCodeBreak;
  sealedOnly.erase(sealedOnly.begin() + 1);
  const Step steps[] = {
      {{}, ordinary},
      {{"--blinded", "--code-break"}, withCodeBreak},
      {{"--blinded"}, sealedOnly},
      {{}, ordinary},
  };
  for (const Step& step : steps) {
    std::vector<std::string> args = {"-o", path("l.txt")};
    args.insert(args.end(), step.args.begin(), step.args.end());
    args.push_back(settings);
    const auto run = runCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(files(), step.files);
    EXPECT_EQ(runCli({"verify", path("l.txt")}).exitCode, 0);
  }
}

}  // namespace
}  // namespace sortilex
