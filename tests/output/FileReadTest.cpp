// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/FileRead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/ForkedCall.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;

// Checks readFileBytes on files, links and special files that are made in a new scratch folder for
// each test. SetUp creates the folder, the tests fill it through m_folder, and TearDown deletes it
// with its contents. Reads that might block, or that need another user's rights, go through a
// forked child that turns either the bytes or the SortilexError into one line of text for the
// parent to compare. The cap test calls the reader directly, because a plain file cannot keep it
// waiting.
class FileReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sortilex-read-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the folder is known only after this
    // call. A failed ASSERT here also keeps the test body from running.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { fs::remove_all(m_folder); }

  /// Reads path in a child under a time limit, so a reader that blocks fails instead of
  /// stalling the suite; the result is "bytes:..." or "error N: description".
  testing::ForkedResult readInChild(const fs::path& path,
                                    const std::optional<testing::UserIds>& user = std::nullopt) {
    return testing::forkedCall(
        [&](std::string& text) {
          // An exception cannot cross from the child to the parent process, so it becomes text
          // here.
          try {
            // The prefix keeps an empty file ("bytes:") distinct from an error. The cap of 1 << 20
            // is 1048576 bytes, which bounds the read even if the path never ends.
            text = "bytes:" + readFileBytes(path.string(), 1 << 20, "SetSettings");
          } catch (const SortilexError& error) {
            text = "error " + std::to_string(error.number()) + " " + error.source() + ": " +
                   error.description();
          }
          return 0;
        },
        std::chrono::seconds(10), user);
  }

  fs::path m_folder;
};

TEST_F(FileReadTest, ReadsRegularFilesAndRefusesEverythingElseWithoutWaiting) {
  std::ofstream(m_folder / "plain.stg", std::ios::binary) << "text\r\n";
  // The target is relative, so it resolves against the folder of the link, not the working
  // directory.
  fs::create_symlink("plain.stg", m_folder / "link.stg");
  fs::create_directory(m_folder / "folder.stg");
  ASSERT_EQ(::mkfifo((m_folder / "fifo.stg").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((m_folder / "held-fifo.stg").c_str(), 0600), 0);
  fs::create_symlink("fifo.stg", m_folder / "fifo-link.stg");
  // A FIFO whose writer keeps it open but never writes: a blocking read would wait for ever.
  const int writer = ::open((m_folder / "held-fifo.stg").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // With O_RDWR the open succeeds on Linux although nobody reads the FIFO; O_WRONLY with
  // O_NONBLOCK would fail with ENXIO.
  ASSERT_GE(writer, 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (m_folder / "socket.stg").string();
  // strcpy also writes the terminating zero into the fixed array, hence strictly less.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  // An endless device made in the scratch folder (a copy of /dev/zero), where root may make one.
  const bool haveDevice =
      ::mknod((m_folder / "zero.stg").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;

  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"plain.stg", "bytes:text\r\n"},
      {"link.stg", "bytes:text\r\n"},
      {"missing.stg", "error 53 SetSettings: File not found"},
      {"folder.stg", "error 75 SetSettings: Path/File access error (a folder)"},
      {"fifo.stg", "error 75 SetSettings: Path/File access error (not a regular file)"},
      {"fifo-link.stg", "error 75 SetSettings: Path/File access error (not a regular file)"},
      {"held-fifo.stg", "error 75 SetSettings: Path/File access error (not a regular file)"},
      {"socket.stg", "error 75 SetSettings: Path/File access error (not a regular file)"},
      {"zero.stg", "error 75 SetSettings: Path/File access error (not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "zero.stg" && !haveDevice) continue;  // not root
    const auto run = readInChild(m_folder / c.name);
    EXPECT_FALSE(run.timedOut) << "the reader blocked";
    // Each expected text is shorter than 200 characters, so the cut cannot make a longer result
    // pass.
    EXPECT_EQ(run.text.substr(0, 200), c.expected);  // an endless device reads megabytes
  }
  ::close(writer);
  ::close(listener);
}

TEST_F(FileReadTest, UnreadableFileGivesTheReason) {
  // Another user is needed because root may read a file whatever its mode bits say.
  const auto user = testing::unprivilegedUserReaching(m_folder.string());
  if (!user) GTEST_SKIP() << "no unprivileged account (nobody) that reaches the scratch folder";
  const fs::path file = m_folder / "private.stg";
  std::ofstream(file) << "secret";
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  // mkdtemp makes the folder with mode 0700. Opening it up lets the other user get as far as the
  // file, so the refusal comes from the file's own mode.
  ASSERT_EQ(::chmod(m_folder.c_str(), 0755), 0);
  const auto run = readInChild(file, user);
  EXPECT_EQ(run.text, "error 75 SetSettings: Path/File access error (Permission denied)");
}

TEST_F(FileReadTest, StopsAtTheCap) {
  // A file above the cap is cut without an error: 200000 bytes go in and 70000 come back.
  std::ofstream(m_folder / "big.stg", std::ios::binary) << std::string(200000, 'x');
  EXPECT_EQ(readFileBytes((m_folder / "big.stg").string(), 70000, "SetSettings"),
            std::string(70000, 'x'));
}

}  // namespace
}  // namespace sortilex
