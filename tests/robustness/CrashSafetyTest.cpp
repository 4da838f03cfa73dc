// SPDX-License-Identifier: GPL-3.0-or-later
// Crash safety of saves: a process killed (SIGKILL) at any point while it replaces an existing
// list or settings file leaves the target either as it was or complete and new, never torn or
// empty, and the record and report beside a listing either describe it or are gone. Kills land
// at many points spread over the whole save. SIGINT, SIGTERM and SIGHUP leave no temporary file
// either; those SIGKILL leaves go at a later save once they are an hour old.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "generation/ListingReport.h"
#include "generation/Verification.h"
#include "output/ListingRecord.h"
#include "settings/SettingsFile.h"
#include "tests/robustness/BuildKind.h"
#include "tests/robustness/SettingsText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "util/Sha256.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readAll(const fs::path& path) { return testing::readFile(path.string()); }
void writeAll(const fs::path& path, const std::string& bytes) {
  testing::writeFile(path.string(), bytes);
}

class CrashSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sortilex-crash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Files in the folder other than the ones named; each must be a hidden temporary file of a
  // save (".sortilex-xxxxxxxx.tmp"), which no reader takes for the target itself.
  int strayTemporaries(const std::vector<std::string>& known) {
    const std::regex temporary(R"(\.sortilex-[0-9a-z]{8}\.tmp)");
    int count = 0;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) != known.end()) continue;
      EXPECT_TRUE(std::regex_match(name, temporary)) << "unexpected file " << name;
      ++count;
    }
    return count;
  }

  // Makes every file of the folder two hours old, as the leftovers of a save killed long ago.
  void ageEverything() {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const auto& entry : fs::directory_iterator(m_dir)) fs::last_write_time(entry.path(), old);
  }

  fs::path m_dir;
};

// The SHA-256 the record beside a listing names; empty when there is none.
std::string recordedSha(const fs::path& listing) {
  const std::string text = readAll(recordPathFor(listing.string()));
  if (text.empty()) return {};
  try {
    return parseListingRecord(text).sha256;
  } catch (const RecordFormatError& e) {
    ADD_FAILURE() << "torn record: " << e.message();
    return {};
  }
}

// Kill moments spread evenly over one and a half saves, from the very start.
std::chrono::microseconds killMoment(int i, int points, Clock::duration save) {
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(save) * 3 / 2;
  return span * i / points;
}

// What a kill may leave beside a listing: its own record and report, or none. verify then says
// verified, or that the record is missing; never a mismatch.
void expectSetDescribesItsListing(const fs::path& listing, int point) {
  SCOPED_TRACE("point " + std::to_string(point));
  const std::string bytes = readAll(listing);
  const Verification verified = verifyListing(listing.string(), "");
  if (fs::exists(recordPathFor(listing.string()))) {
    EXPECT_EQ(verified.status, 0) << verified.message;
  } else {
    EXPECT_EQ(verified.status, 2) << verified.message;
    EXPECT_NE(verified.message.find("cannot read the record"), std::string::npos)
        << verified.message;
  }
  const std::string report = readAll(reportPathFor(listing.string()));
  if (!report.empty()) {
    EXPECT_NE(report.find(sha256Hex(bytes)), std::string::npos);
  }
}

class ListCrashSafety : public CrashSafety {
 protected:
  void SetUp() override {
    CrashSafety::SetUp();
    // A long list (about 5 MB; a tenth of it under the sanitizer), so that kills land while the
    // file is being written as well as while the blocks are being shuffled.
    testing::SettingsLines lines;
    lines.names = {std::string(200, 'a'), std::string(200, 'b')};
    lines.sampleSize = testing::kSanitizedBuild ? "1500" : "15000";
    lines.codeLength = "5";
    lines.blockOption = "1";
    lines.eqBlockSize = "2";
    m_settings = m_dir / "crash.stg";
    writeAll(m_settings, lines.text());
    m_target = m_dir / "list.txt";
    const fs::path reference = m_dir / "reference.txt";

    auto run = testing::runCli({"--seed", "1", "-o", m_target.string(), m_settings.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    m_oldList = readAll(m_target);
    m_oldRecord = readAll(recordPathFor(m_target.string()));
    m_oldReport = readAll(reportPathFor(m_target.string()));
    ASSERT_FALSE(m_oldReport.empty());
    const auto started = Clock::now();
    run = testing::runCli({"--seed", "2", "-o", reference.string(), m_settings.string()});
    m_save = Clock::now() - started;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    m_newList = readAll(reference);
    fs::remove(reference);
    fs::remove(recordPathFor(reference.string()));
    fs::remove(reference.string() + ".report.htm");
    ASSERT_NE(m_oldList, m_newList);
    ASSERT_GT(m_newList.size(), 100000u);
  }

  struct Outcome {
    int keptOld = 0;
    int becameNew = 0;
    int endedBySignal = 0;
  };

  // Starts the tool's save of the new list points times, each time sending sig at the next
  // moment, and checks that the list is the old or the new one every time.
  Outcome signalPoints(int sig, int points) {
    const std::string cli = SORTILEX_CLI_PATH;
    const std::vector<std::string> args = {cli,  "--seed",          "2",
                                           "-o", m_target.string(), m_settings.string()};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Outcome outcome;
    for (int i = 0; i < points; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // As from an interactive shell, whatever the test runner ignores.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        ::execv(cli.c_str(), argv.data());
        ::_exit(127);
      }
      // The last three points come at 2, 4 and 8 times the measured save, so that on a loaded
      // machine too some signal arrives after the save is done.
      const int late = i - (points - 3);
      std::this_thread::sleep_for(late >= 0 ? std::chrono::duration_cast<std::chrono::microseconds>(
                                                  m_save * (2 << late))
                                            : killMoment(i, points - 3, m_save));
      ::kill(pid, sig);
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (WIFSIGNALED(status) && WTERMSIG(status) == sig) {
        ++outcome.endedBySignal;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "point " << i;
      }
      const std::string now = readAll(m_target);
      // The record follows its listing: never torn, never one list's beside the other.
      const std::string recordSha = recordedSha(m_target);
      if (now == m_oldList) {
        ++outcome.keptOld;
        EXPECT_TRUE(recordSha.empty() || recordSha == sha256Hex(m_oldList)) << "point " << i;
      } else if (now == m_newList) {
        ++outcome.becameNew;
        EXPECT_TRUE(recordSha.empty() || recordSha == sha256Hex(m_newList)) << "point " << i;
      } else {
        ADD_FAILURE() << "point " << i << ": torn list of " << now.size() << " bytes";
      }
      if (sig == SIGKILL) expectSetDescribesItsListing(m_target, i);
      writeAll(m_target, m_oldList);
      writeAll(recordPathFor(m_target.string()), m_oldRecord);
      writeAll(reportPathFor(m_target.string()), m_oldReport);
    }
    EXPECT_EQ(outcome.keptOld + outcome.becameNew, points);
    EXPECT_GT(outcome.keptOld, 0);
    EXPECT_GT(outcome.becameNew, 0);  // some signals came too late to stop the save
    return outcome;
  }

  fs::path m_settings;
  fs::path m_target;
  std::string m_oldList;
  std::string m_newList;
  std::string m_oldRecord;
  std::string m_oldReport;
  Clock::duration m_save{};
};

TEST_F(ListCrashSafety, KilledListWriterLeavesTheOldOrTheCompleteNewList) {
  constexpr int kPoints = 60;
  const Outcome outcome = signalPoints(SIGKILL, kPoints);
  const int stray =
      strayTemporaries({"list.txt", "list.txt.record.json", "list.txt.report.htm", "crash.stg"});
  // An hour later, the next save into the folder removes what the killed ones left.
  ageEverything();
  const auto run = testing::runCli({"--seed", "3", "-o", m_target.string(), m_settings.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const int strayLater =
      strayTemporaries({"list.txt", "list.txt.record.json", "list.txt.report.htm", "crash.stg"});
  std::cout << "list: " << kPoints << " kill points, " << outcome.keptOld << " kept the old list, "
            << outcome.becameNew << " the new one; " << stray
            << " temporary files left by killed saves, " << strayLater
            << " after a save an hour later\n";
  EXPECT_EQ(strayLater, 0);
}

TEST_F(ListCrashSafety, InterruptedListWriterLeavesNoTemporaryFile) {
  // Ctrl-C, a terminating service manager, a closed terminal: each ends the tool as before,
  // but its temporary file goes with it.
  const int points = testing::kSanitizedBuild ? 15 : 40;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const Outcome outcome = signalPoints(sig, points);
    const int stray =
        strayTemporaries({"list.txt", "list.txt.record.json", "list.txt.report.htm", "crash.stg"});
    std::cout << strsignal(sig) << ": " << points << " points, " << outcome.endedBySignal
              << " ended by the signal, " << outcome.keptOld << " kept the old list, "
              << outcome.becameNew << " the new one; " << stray << " temporary files left\n";
    EXPECT_GT(outcome.endedBySignal, 0);
    EXPECT_EQ(stray, 0);
  }
}

// A REDCap pair is one set: killed anywhere in an export over an earlier pair, each table
// verifies with its own record or has none, and a record names the table beside it as its pair.
TEST_F(ListCrashSafety, KilledRedcapExportLeavesEachTableWithItsOwnRecordOrNone) {
  const fs::path prefix = m_dir / "alloc";
  const std::vector<std::string> tables = {prefix.string() + "_production.csv",
                                           prefix.string() + "_development.csv"};
  const auto exportArgs = [&](const char* seed) {
    return std::vector<std::string>{"redcap", m_settings.string(), "--field", "arm", "-o",
                                    prefix.string(), "--seed", seed};
  };
  auto run = testing::runCli(exportArgs("1"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::pair<fs::path, std::string>> oldSet;
  for (const std::string& table : tables) {
    for (const std::string& path :
         {table, recordPathFor(table), reportPathFor(table)}) {
      oldSet.emplace_back(path, readAll(path));
      ASSERT_FALSE(oldSet.back().second.empty()) << path;
    }
  }
  const auto started = Clock::now();
  run = testing::runCli(exportArgs("2"));
  const auto save = Clock::now() - started;
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const auto& [path, bytes] : oldSet) writeAll(path, bytes);

  const std::string cli = SORTILEX_CLI_PATH;
  std::vector<std::string> args = exportArgs("2");
  args.insert(args.begin(), cli);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  constexpr int kPoints = 60;
  int withoutRecords = 0;
  for (int i = 0; i < kPoints; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(cli.c_str(), argv.data());
      ::_exit(127);
    }
    std::this_thread::sleep_for(killMoment(i, kPoints, save));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (size_t t = 0; t < tables.size(); ++t) {
      expectSetDescribesItsListing(tables[t], i);
      const std::string record = readAll(recordPathFor(tables[t]));
      if (record.empty()) {
        ++withoutRecords;
        continue;
      }
      const ListingRecord parsed = parseListingRecord(record);
      ASSERT_TRUE(parsed.redcapPairedSha256) << "point " << i;
      EXPECT_EQ(*parsed.redcapPairedSha256, sha256Hex(readAll(tables[1 - t]))) << "point " << i;
    }
    for (const auto& [path, bytes] : oldSet) writeAll(path, bytes);
  }
  std::cout << "redcap: " << kPoints << " kill points, " << withoutRecords
            << " tables left without a record\n";
  // Whatever else the kills left is a save's hidden temporary file.
  strayTemporaries({"crash.stg", "alloc_production.csv", "alloc_development.csv",
                    "alloc_production.csv.record.json", "alloc_development.csv.record.json",
                    "alloc_production.csv.report.htm", "alloc_development.csv.report.htm",
                    "list.txt", "list.txt.record.json", "list.txt.report.htm"});
}

// Every save runs in a child process: the temporary file names come from a process-wide
// generator, and children forked from a parent that had already used it would all draw the same
// names. The test process itself never writes, so each child starts a generator of its own.
pid_t startWriter(const std::string& path, const std::vector<SettingsFileValues>& saves,
                  bool forever) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  try {
    for (size_t k = 0; forever || k < saves.size(); ++k) {
      writeSettingsFile(path, saves[k % saves.size()]);
    }
  } catch (...) {
    ::_exit(1);
  }
  ::_exit(0);
}

bool saveInChild(const std::string& path, const std::vector<SettingsFileValues>& saves) {
  int status = 0;
  ::waitpid(startWriter(path, saves, false), &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(CrashSafety, KilledSettingsWriterLeavesTheOldOrTheCompleteNewFile) {
  // Two different files of about half a megabyte (64 KB under the sanitizer), written in turn
  // by a child until it is killed.
  SettingsFileValues first;
  first.numberOfGroups = 16;
  const size_t nameLength = testing::kSanitizedBuild ? 4096 : 32768;
  for (int g = 0; g < 16; ++g) first.groupNames.push_back(std::string(nameLength, 'A' + g));
  first.sampleSize = 100;
  SettingsFileValues second = first;
  for (auto& name : second.groupNames) name.back() = '!';
  second.sampleSize = 200;
  const std::string firstText = settingsFileText(first);
  const std::string secondText = settingsFileText(second);
  const std::string target = (m_dir / "saved.stg").string();
  ASSERT_TRUE(saveInChild(target, {first}));
  ASSERT_EQ(readAll(target), firstText);

  const auto started = Clock::now();
  ASSERT_TRUE(saveInChild(target, {second, first, second, first}));
  const auto save = (Clock::now() - started) / 4;

  constexpr int kPoints = 200;
  std::mt19937 jitter(5);
  int asFirst = 0;
  int asSecond = 0;
  for (int i = 0; i < kPoints; ++i) {
    const pid_t pid = startWriter(target, {second, first}, true);
    // Several saves pass before the kill, so the moment within a save varies from point to point.
    const auto moment = save * 3 + killMoment(static_cast<int>(jitter() % kPoints), kPoints, save);
    std::this_thread::sleep_for(moment);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "kill point " << i << ": the writer stopped by itself";
    const std::string now = readAll(target);
    if (now == firstText) {
      ++asFirst;
    } else if (now == secondText) {
      ++asSecond;
    } else {
      ADD_FAILURE() << "kill point " << i << ": torn settings file of " << now.size() << " bytes";
    }
  }
  const int stray = strayTemporaries({"saved.stg"});
  ASSERT_TRUE(saveInChild(target, {first}));
  const int strayAfterSave = strayTemporaries({"saved.stg"});
  ageEverything();
  ASSERT_TRUE(saveInChild(target, {first}));
  const int strayHourLater = strayTemporaries({"saved.stg"});
  std::cout << "settings: " << kPoints << " kill points, " << asFirst << " first, " << asSecond
            << " second; " << stray << " temporary files left by killed saves, " << strayAfterSave
            << " after one more save, " << strayHourLater << " after a save an hour later\n";
  EXPECT_EQ(strayHourLater, 0);
  EXPECT_EQ(asFirst + asSecond, kPoints);
  EXPECT_GT(asFirst, 0);
  EXPECT_GT(asSecond, 0);
}

}  // namespace
}  // namespace sortilex
