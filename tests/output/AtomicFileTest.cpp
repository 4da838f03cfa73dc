#include "util/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/SortilexError.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

/// Writes "line k" lines; throws at line throwAt (0: never).
auto lineWriter(int lines, int throwAt = 0) {
  return [=](std::ostream& out) {
    for (int k = 1; k <= lines; ++k) {
      if (k == throwAt) throw SortilexError("Overflow", kErrOverflow, "WalkBlocks");
      out << "line " << k << "\r\n";
    }
  };
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sortilex-atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    m_target = m_folder / "list.txt";
    std::ofstream(m_target, std::ios::binary) << "earlier\r\n";
  }
  void TearDown() override {
    fs::permissions(m_folder, fs::perms::owner_all);
    fs::remove_all(m_folder);
  }

  /// The earlier file is untouched and nothing else was left in its folder.
  void expectEarlierFileOnly() {
    EXPECT_EQ(readAll(m_target), "earlier\r\n");
    EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"list.txt"});
  }

  fs::path m_folder;
  fs::path m_target;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndKeepsItsPermissions) {
  fs::permissions(m_target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  writeFileAtomically(m_target.string(), lineWriter(3), "GenerateText");
  EXPECT_EQ(readAll(m_target), "line 1\r\nline 2\r\nline 3\r\n");
  EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"list.txt"});
  EXPECT_EQ(fs::status(m_target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicFileTest, SaveRemovesTemporariesThatKilledSavesLeftBehind) {
  // What a save killed before its rename leaves: an hour-old one goes, a fresh one may belong
  // to a save still running in another process, and files of other names are not ours.
  const fs::path stale = m_folder / ".list.txt.abc12345.tmp";
  const fs::path fresh = m_folder / ".list.txt.def67890.tmp";
  const fs::path otherTarget = m_folder / ".other.txt.abc12345.tmp";
  const fs::path lookalike = m_folder / ".list.txt.notours.tmp";
  for (const auto& p : {stale, fresh, otherTarget, lookalike}) std::ofstream(p) << "partial";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const auto& p : {stale, otherTarget, lookalike}) fs::last_write_time(p, old);

  writeFileAtomically(m_target.string(), lineWriter(1), "GenerateText");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(otherTarget));
  EXPECT_TRUE(fs::exists(lookalike));
  EXPECT_EQ(readAll(m_target), "line 1\r\n");
}

TEST_F(AtomicFileTest, WriterErrorPassesThroughAndLeavesEarlierFile) {
  try {
    writeFileAtomically(m_target.string(), lineWriter(5000, 4000), "GenerateText");
    FAIL() << "no error raised";
  } catch (const SortilexError& error) {
    EXPECT_EQ(error.number(), kErrOverflow);
    EXPECT_EQ(error.source(), "WalkBlocks");
  }
  expectEarlierFileOnly();
}

TEST_F(AtomicFileTest, UnwritablePathsAreAccessErrors) {
  fs::create_directory(m_folder / "folder");
  const fs::path paths[] = {m_folder / "no-such-folder" / "list.txt", m_folder / "folder"};
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    try {
      writeFileAtomically(path.string(), lineWriter(1), "GenerateHtm");
      ADD_FAILURE() << "no error raised";
    } catch (const SortilexError& error) {
      EXPECT_EQ(error.number(), kErrPathFileAccess);
      EXPECT_EQ(error.source(), "GenerateHtm");
      EXPECT_EQ(error.description().rfind("Path/File access error", 0), 0u);
    }
    EXPECT_EQ(readAll(m_target), "earlier\r\n");
    EXPECT_EQ(namesIn(m_folder).size(), 2u);  // list.txt and the folder, no temporary file
    EXPECT_TRUE(fs::is_empty(m_folder / "folder"));
  }
}

TEST_F(AtomicFileTest, ReadOnlyFolderLeavesEarlierFile) {
  fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
  if (std::ofstream(m_folder / "probe")) {
    fs::remove(m_folder / "probe");
    GTEST_SKIP() << "this user writes into read-only folders (root)";
  }
  try {
    writeFileAtomically(m_target.string(), lineWriter(3), "GenerateText");
    FAIL() << "no error raised";
  } catch (const SortilexError& error) {
    EXPECT_EQ(error.number(), kErrPathFileAccess);
  }
  expectEarlierFileOnly();
}

TEST_F(AtomicFileTest, FailedWriteMidwayLeavesEarlierFile) {
  // A file size limit makes write() fail with EFBIG, as a full disk fails it with ENOSPC.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool raised = false;
  int number = 0;
  try {
    writeFileAtomically(m_target.string(), lineWriter(100000), "OutputToWindow");
  } catch (const SortilexError& error) {
    raised = true;
    number = error.number();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(number, kErrPathFileAccess);
  expectEarlierFileOnly();
}

}  // namespace
}  // namespace sortilex
