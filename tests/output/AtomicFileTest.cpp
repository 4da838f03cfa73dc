// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/AtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileText.h"
#include "tests/support/ForkedCall.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) { return testing::readFile(path.string()); }

// The order of the entries is unspecified, so callers compare a single name or just the count.
// Names starting with a dot are listed too, which is how a leftover temporary file shows up.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

/// Writes "line k" lines; throws at line throwAt (0: never).
auto lineWriter(int lines, int throwAt = 0) {
  // Captures by value, because the returned function is called after lineWriter has ended and its
  // parameters are gone.
  return [=](std::ostream& out) {
    for (int k = 1; k <= lines; ++k) {
      // Throws before line k is written. Counting starts at 1, so a throwAt of 0 is not met.
      if (k == throwAt) throw SortilexError("Overflow", kErrOverflow, "WalkBlocks");
      out << "line " << k << "\r\n";
    }
  };
}

// Gives each test its own scratch folder holding one file, list.txt, with known contents. The
// tests then check both what the save did to that file and what else it left in the folder.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and pattern
    // holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "sortilex-atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    m_target = m_folder / "list.txt";
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a test starts.
    std::ofstream(m_target, std::ios::binary) << "earlier\r\n";
  }
  void TearDown() override {
    // A test may have taken write permission from the folder, and without it the entries inside
    // could not be removed.
    fs::permissions(m_folder, fs::perms::owner_all);
    fs::remove_all(m_folder);
  }

  /// The earlier file is untouched and nothing else was left in its folder.
  void expectEarlierFileOnly() {
    EXPECT_EQ(readAll(m_target), "earlier\r\n");
    // Comparing the full list of names, not just looking for list.txt, is what catches a temporary
    // file left after a failed save.
    EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"list.txt"});
  }

  fs::path m_folder;
  fs::path m_target;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndKeepsItsPermissions) {
  fs::permissions(m_target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The last argument names the calling routine and becomes the source of access errors raised by
  // the save itself.
  writeFileAtomically(m_target.string(), lineWriter(3), "GenerateText");
  EXPECT_EQ(readAll(m_target), "line 1\r\nline 2\r\nline 3\r\n");
  EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"list.txt"});
  EXPECT_EQ(fs::status(m_target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

void makeOld(const fs::path& path) {
  // Two hours is well past the one-hour limit, so the result does not hang on a few seconds'
  // difference.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2));
}

TEST_F(AtomicFileTest, SaveRemovesTemporariesThatKilledSavesLeftBehind) {
  // What saves killed before their rename leave, whatever file they were saving: an hour-old
  // one goes, a fresh one may belong to a save still running in another process, and names
  // not of our shape are not ours. The earlier form of the name goes for the same target.
  const fs::path stale = m_folder / ".sortilex-abc12345.tmp";
  const fs::path fresh = m_folder / ".sortilex-def67890.tmp";
  // This older form carries the name of the file being saved, so it can be matched to its target.
  // The one for other.txt is just as old but must survive a save of list.txt.
  const fs::path earlierForm = m_folder / ".list.txt.abc12345.tmp";
  const fs::path otherTarget = m_folder / ".other.txt.abc12345.tmp";
  // The first has seven characters where eight are expected, the second uses capitals, and the
  // third lacks the leading dot and the middle part. All are made old, so only their names can
  // save them.
  const fs::path lookalikes[] = {m_folder / ".sortilex-notours.tmp",
                                 m_folder / ".sortilex-ABC12345.tmp", m_folder / "sortilex.tmp"};
  for (const auto& p : {stale, fresh, earlierForm, otherTarget}) std::ofstream(p) << "partial";
  for (const auto& p : lookalikes) std::ofstream(p) << "mine";
  for (const auto& p : {stale, earlierForm, otherTarget}) makeOld(p);
  for (const auto& p : lookalikes) makeOld(p);

  // The clean-up happens as part of an ordinary save; there is no separate call for it.
  writeFileAtomically(m_target.string(), lineWriter(1), "GenerateText");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(earlierForm));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(otherTarget));
  for (const auto& p : lookalikes) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_EQ(readAll(m_target), "line 1\r\n");
}

TEST_F(AtomicFileTest, WriterErrorPassesThroughAndLeavesEarlierFile) {
  try {
    writeFileAtomically(m_target.string(), lineWriter(5000, 4000), "GenerateText");
    FAIL() << "no error raised";
  } catch (const SortilexError& error) {
    EXPECT_EQ(error.number(), kErrOverflow);
    // The source is still the writer's and not "GenerateText": the save cleans up and lets the
    // original error through without wrapping it.
    EXPECT_EQ(error.source(), "WalkBlocks");
  }
  expectEarlierFileOnly();
}

TEST_F(AtomicFileTest, UnwritablePathsAreAccessErrors) {
  fs::create_directory(m_folder / "folder");
  // One path has no parent folder to create a temporary file in; the other names an existing
  // folder, which a file cannot replace.
  const fs::path paths[] = {m_folder / "no-such-folder" / "list.txt", m_folder / "folder"};
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    try {
      writeFileAtomically(path.string(), lineWriter(1), "GenerateHtm");
      ADD_FAILURE() << "no error raised";
    } catch (const SortilexError& error) {
      EXPECT_EQ(error.number(), kErrPathFileAccess);
      EXPECT_EQ(error.source(), "GenerateHtm");
      // rfind with position 0 matches only at the start, so this is a prefix test. The system's
      // reason may follow the fixed words.
      EXPECT_EQ(error.description().rfind("Path/File access error", 0), 0u);
    }
    EXPECT_EQ(readAll(m_target), "earlier\r\n");
    EXPECT_EQ(namesIn(m_folder).size(), 2u);  // list.txt and the folder, no temporary file
    EXPECT_TRUE(fs::is_empty(m_folder / "folder"));
  }
}

TEST_F(AtomicFileTest, ReadOnlyFolderLeavesEarlierFile) {
  // Run as a user without root's powers, who cannot write into a read-only folder.
  const auto user = testing::unprivilegedUserReaching(m_folder.string());
  if (!user) GTEST_SKIP() << "no unprivileged account (nobody) that reaches the scratch folder";
  // The user is made owner of both folder and file, so the refusal can come only from the folder's
  // missing write permission.
  ASSERT_EQ(::chown(m_folder.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(::chown(m_target.c_str(), user->uid, user->gid), 0);
  fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
  const auto run = testing::forkedCall(
      [&](std::string& text) {
        // An exception cannot cross from the child to the parent, so the outcome travels as an
        // exit code: 0 saved, 1 the expected access error, 2 some other SortilexError. The
        // description goes back in text.
        try {
          writeFileAtomically(m_target.string(), lineWriter(3), "GenerateText");
          return 0;
        } catch (const SortilexError& error) {
          text = error.description();
          return error.number() == kErrPathFileAccess ? 1 : 2;
        }
      },
      std::chrono::seconds(20), user);
  EXPECT_EQ(run.exitCode, 1) << run.text;
  EXPECT_NE(run.text.find("Permission denied"), std::string::npos) << run.text;
  expectEarlierFileOnly();
}

TEST_F(AtomicFileTest, FailedWriteMidwayLeavesEarlierFile) {
  // A file size limit makes write() fail with EFBIG, as a full disk fails it with ENOSPC.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Only when it is ignored does write() return the error
  // that the save has to handle.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // The 100000 lines come to more than a megabyte, so the limit is met partway. Lowering just the
  // soft limit lets the saved value be restored without special rights.
  limited.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The outcome is stored and checked later, because the limit applies to the whole process and
  // should be lifted before anything else writes a file.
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

struct stat statOf(const fs::path& path) {
  // lstat describes a symbolic link itself instead of what it names, so callers can tell whether
  // an entry was replaced by another kind of file.
  struct stat st {};
  // An ASSERT returns without a value and cannot be used in a function that returns one. On
  // failure the caller gets a zeroed record.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST_F(AtomicFileTest, TemporaryFileIsPrivateUntilTheListIsComplete) {
  // Another user must not be able to open the list while it is being written; the final mode
  // comes only once the temporary file is complete.
  fs::permissions(m_target, static_cast<fs::perms>(0644));
  std::vector<unsigned> modesWhileWriting;
  writeFileAtomically(
      m_target.string(),
      [&](std::ostream& out) {
        out << "line 1\r\n";
        for (const auto& entry : fs::directory_iterator(m_folder)) {
          // Looks at the folder from inside the writer, the one moment when the temporary file is
          // sure to exist. The mask 07777 drops the file type and keeps the permission, set-ID and
          // sticky bits.
          if (entry.path() != m_target) modesWhileWriting.push_back(statOf(entry).st_mode & 07777);
        }
      },
      "GenerateText");
  // One element also means that exactly one extra file existed during the save.
  EXPECT_EQ(modesWhileWriting, std::vector<unsigned>{0600});
  EXPECT_EQ(statOf(m_target).st_mode & 07777, 0644u);
}

TEST_F(AtomicFileTest, FinalModeIsTheTargetsWithoutSetIdBitsOrTheUmasksForANewFile) {
  struct Case {
    const char* name;
    int existingMode;  // -1: no file of that name yet
    mode_t umaskValue;
    unsigned expected;
  };
  const Case cases[] = {
      {"private list", 0600, 022, 0600},      {"group-readable", 0640, 077, 0640},
      {"executable", 0755, 022, 0755},        {"set-user-ID", 04755, 022, 0755},
      {"set-group-ID", 02775, 022, 0775},     {"sticky", 01644, 022, 0644},
      {"new file, umask 022", -1, 022, 0644}, {"new file, umask 077", -1, 077, 0600},
      {"new file, umask 027", -1, 027, 0640},
  };
  // The umask belongs to the whole process and can be read only by setting it, so the old value is
  // kept here and put back after the loop.
  const mode_t saved = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_target);
    if (c.existingMode >= 0) {
      std::ofstream(m_target) << "earlier";
      // chmod is not subject to the umask, so the file gets exactly the mode of the case, special
      // bits included.
      ASSERT_EQ(::chmod(m_target.c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    ::umask(c.umaskValue);
    // Just the save runs under the umask of the case; the set-up of each case uses 022.
    writeFileAtomically(m_target.string(), lineWriter(2), "GenerateText");
    ::umask(022);
    // An existing file keeps its nine permission bits whatever the umask: 0640 stays 0640 under
    // 077, and 04755 becomes 0755. A new file gets 0666 less the umask, so 027 gives 0640.
    EXPECT_EQ(statOf(m_target).st_mode & 07777, c.expected);
    EXPECT_EQ(readAll(m_target), "line 1\r\nline 2\r\n");
  }
  ::umask(saved);
  EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"list.txt"});
}

TEST_F(AtomicFileTest, RootKeepsTheOwnerAndGroupOfAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const auto user = testing::unprivilegedUser();
  if (!user) GTEST_SKIP() << "no unprivileged account (nobody) on this machine";
  ASSERT_EQ(::chown(m_target.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(::chmod(m_target.c_str(), 0600), 0);
  writeFileAtomically(m_target.string(), lineWriter(1), "GenerateText");
  // The save puts a new file in place of the old one, and a file created by root belongs to root,
  // so owner and group have to be carried over explicitly.
  const struct stat st = statOf(m_target);
  EXPECT_EQ(st.st_uid, user->uid);  // else a private file becomes unreadable to its owner
  EXPECT_EQ(st.st_gid, user->gid);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(AtomicFileTest, GroupMemberKeepsTheGroupOfAGroupWritableFile) {
  // A member of the file's group who is not its owner: the group must keep its write access.
  auto user = testing::unprivilegedUserReaching(m_folder.string());
  if (!user) GTEST_SKIP() << "no unprivileged account (nobody) that reaches the scratch folder";
  gid_t shared = 0;
  // Root can pick a group and give the child membership of it. An ordinary user cannot, and has to
  // use a second group it already belongs to.
  if (::geteuid() == 0) {
    shared = 100;  // any group other than nobody's own will do
    if (shared == user->gid) shared = 101;
    user->groups = {shared};
    // Root stays the owner, so the child has access to the file through the group alone.
    ASSERT_EQ(::chown(m_target.c_str(), 0, shared), 0);
  } else {
    const auto other = std::find_if(user->groups.begin(), user->groups.end(),
                                    [&](gid_t g) { return g != user->gid; });
    if (other == user->groups.end()) GTEST_SKIP() << "this user belongs to no second group";
    shared = *other;
    // An owner of -1 means leave the owner unchanged; an ordinary user may change only the group,
    // and only to one of its own.
    ASSERT_EQ(::chown(m_target.c_str(), static_cast<uid_t>(-1), shared), 0);
  }
  ASSERT_EQ(::chmod(m_target.c_str(), 0664), 0);
  // The member must be able to create and rename entries in the folder, so the folder gets the
  // same group and group write permission.
  ASSERT_EQ(::chown(m_folder.c_str(), static_cast<uid_t>(-1), shared), 0);
  ASSERT_EQ(::chmod(m_folder.c_str(), 0775), 0);
  const auto run = testing::forkedCall(
      [&](std::string& text) {
        try {
          writeFileAtomically(m_target.string(), lineWriter(1), "GenerateText");
          return 0;
        } catch (const SortilexError& error) {
          text = error.description();
          return 1;
        }
      },
      std::chrono::seconds(20), user);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const struct stat st = statOf(m_target);
  // A new file normally takes the primary group of the process that creates it, which here differs
  // from shared. Equality shows that the save set the group itself.
  EXPECT_EQ(st.st_gid, shared);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(readAll(m_target), "line 1\r\n");
}

TEST_F(AtomicFileTest, WriteProtectedTargetIsRefusedWithTheReason) {
  // As a shell redirection refuses it; root, who may write anything, would mask the fault.
  const auto user = testing::unprivilegedUserReaching(m_folder.string());
  if (!user) GTEST_SKIP() << "no unprivileged account (nobody) that reaches the scratch folder";
  // Renaming over a file needs write permission on the folder, not on the file. With the folder
  // owned by the user the replacement would succeed, so the save has to check the target's own
  // mode.
  ASSERT_EQ(::chown(m_folder.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(::chown(m_target.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(::chmod(m_target.c_str(), 0444), 0);
  const auto run = testing::forkedCall(
      [&](std::string& text) {
        try {
          writeFileAtomically(m_target.string(), lineWriter(1), "SaveSettings");
          return 0;
        } catch (const SortilexError& error) {
          text = std::to_string(error.number()) + " " + error.source() + " " + error.description();
          return 1;
        }
      },
      std::chrono::seconds(20), user);
  EXPECT_EQ(run.exitCode, 1);
  // The number, the source and the start of the description are checked as one prefix; the
  // system's reason follows in brackets.
  EXPECT_EQ(run.text.rfind("75 SaveSettings Path/File access error (", 0), 0u) << run.text;
  EXPECT_NE(run.text.find("Permission denied)"), std::string::npos) << run.text;
  expectEarlierFileOnly();
  EXPECT_EQ(statOf(m_target).st_mode & 07777, 0444u);
}

TEST_F(AtomicFileTest, SymbolicLinksAreFollowedAndStay) {
  // The file the link names is replaced, atomically in its own folder; the link itself stays.
  struct Case {
    const char* name;
    // A relative name is resolved from the folder of the link, not from the working directory:
    // sub/hop.txt naming ../real.txt leads to real.txt in the scratch folder.
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    std::string real;                                        // the file the chain ends at
    bool realExists;
  };
  const std::string absolute = (m_folder / "sub" / "real.txt").string();
  const Case cases[] = {
      {"link to a file beside it", {{"link.txt", "real.txt"}}, "real.txt", true},
      {"link into another folder", {{"link.txt", "sub/real.txt"}}, "sub/real.txt", true},
      {"absolute link", {{"link.txt", absolute}}, "sub/real.txt", true},
      {"chain of links",
       {{"link.txt", "sub/hop.txt"}, {"sub/hop.txt", "../real.txt"}},
       "real.txt",
       true},
      {"dangling link", {{"link.txt", "sub/new.txt"}}, "sub/new.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty sub folder and no real.txt, so a file from the case before
    // cannot pass for this one's result.
    fs::remove_all(m_folder / "sub");
    fs::remove(m_folder / "real.txt");
    fs::create_directory(m_folder / "sub");
    if (c.realExists) std::ofstream(m_folder / c.real) << "earlier";
    for (const auto& [link, names] : c.links) {
      fs::remove(m_folder / link);
      // The first argument is the text stored in the link and the second is where the link is
      // made. The text need not name anything that exists, as the dangling case requires.
      fs::create_symlink(names, m_folder / link);
    }
    writeFileAtomically((m_folder / "link.txt").string(), lineWriter(2), "GenerateText");
    for (const auto& [link, names] : c.links) {
      EXPECT_TRUE(fs::is_symlink(m_folder / link)) << link;
      // The stored text must be the same as before, which also rules out a link that was removed
      // and made again with a resolved path.
      EXPECT_EQ(fs::read_symlink(m_folder / link).string(), names);
    }
    // symlink_status does not follow links, so this fails if the end of the chain is itself a
    // link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_folder / c.real)));
    EXPECT_EQ(readAll(m_folder / c.real), "line 1\r\nline 2\r\n");
    // The temporary file may be made in any folder along the chain, so the whole tree is searched.
    // Temporary names end in .tmp, and only folders may have no extension.
    for (const auto& entry : fs::recursive_directory_iterator(m_folder)) {
      EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".txt") << entry.path();
    }
    for (const auto& [link, names] : c.links) fs::remove(m_folder / link);
  }
}

TEST_F(AtomicFileTest, LinksThatNameNoFileAreRefused) {
  fs::create_directory(m_folder / "folder");
  fs::create_symlink("folder", m_folder / "to-folder");
  // The two links name each other, so following them does not end at a file. The save must give up
  // with an access error instead of going round.
  fs::create_symlink("loop-b", m_folder / "loop-a");
  fs::create_symlink("loop-a", m_folder / "loop-b");
  for (const char* name : {"to-folder", "loop-a"}) {
    SCOPED_TRACE(name);
    try {
      writeFileAtomically((m_folder / name).string(), lineWriter(1), "GenerateText");
      ADD_FAILURE() << "no error raised";
    } catch (const SortilexError& error) {
      EXPECT_EQ(error.number(), kErrPathFileAccess);
    }
    EXPECT_TRUE(fs::is_symlink(m_folder / name));
  }
  EXPECT_TRUE(fs::is_empty(m_folder / "folder"));
  // The count shows that no temporary file remains and that no new file was made under any of the
  // names.
  EXPECT_EQ(namesIn(m_folder).size(), 5u);  // list.txt, the folder, three links
}

TEST_F(AtomicFileTest, HardLinkedFileIsReplacedAndItsLinksPart) {
  const fs::path other = m_folder / "other-name.txt";
  fs::create_hard_link(m_target, other);
  // The rename points list.txt at a new file, while the other name still refers to the old one.
  // Writing in place would have changed both.
  writeFileAtomically(m_target.string(), lineWriter(1), "GenerateText");
  EXPECT_EQ(readAll(m_target), "line 1\r\n");
  EXPECT_EQ(readAll(other), "earlier\r\n");
  EXPECT_EQ(statOf(m_target).st_nlink, 1u);
  EXPECT_EQ(statOf(other).st_nlink, 1u);
}

TEST_F(AtomicFileTest, FifoIsWrittenDirectlyAndNeverWaitsForAReader) {
  const fs::path fifo = m_folder / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // With a reader the list goes through the pipe.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The reader is open but does not read until the save returns. The 24 bytes fit in the pipe's
  // buffer, so the write can finish first.
  writeFileAtomically(fifo.string(), lineWriter(3), "GenerateText");
  char buffer[256];
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  // A failed read gives -1, which would turn into a huge length; it is treated as empty text so
  // that the comparison fails plainly.
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0),
            "line 1\r\nline 2\r\nline 3\r\n");
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));

  // Without one the save is refused at once instead of waiting for ever.
  const auto run = testing::forkedCall([&](std::string& text) {
    try {
      // The only reader has been closed by now. Opening a FIFO for writing normally blocks until a
      // reader arrives, so this runs in a child whose time is limited.
      writeFileAtomically(fifo.string(), lineWriter(1), "SaveSettings");
      return 0;
    } catch (const SortilexError& error) {
      text = error.description();
      return error.number() == kErrPathFileAccess ? 1 : 2;
    }
  });
  EXPECT_FALSE(run.timedOut) << "the save waited for a reader";
  EXPECT_EQ(run.exitCode, 1) << run.text;
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
  EXPECT_EQ(namesIn(m_folder).size(), 2u);
}

TEST_F(AtomicFileTest, CharacterDeviceIsWrittenDirectly) {
  // A copy of the null device made in the scratch folder, never the machine's own.
  const fs::path device = m_folder / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
  }
  fs::create_symlink("null", m_folder / "null-link");
  for (const char* name : {"null", "null-link"}) {
    SCOPED_TRACE(name);
    // Going through a temporary file and a rename would put a regular file where the device was.
    // The node must keep its type and its device number, whether named directly or through the
    // link.
    writeFileAtomically((m_folder / name).string(), lineWriter(100), "GenerateText");
    const struct stat st = statOf(device);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_TRUE(fs::is_symlink(m_folder / "null-link"));
  }
  EXPECT_EQ(namesIn(m_folder).size(), 3u);
}

TEST_F(AtomicFileTest, StandardOutputCanBeNamedByAnyUser) {
  // Run as a user who may not create files in /dev, so a fault cannot touch the machine's own.
  // Standard output is a pipe that another user (the test, perhaps root) made, as when a
  // program run under su or sudo inherits it; a new open of it would be refused.
  const auto user = testing::unprivilegedUser();
  if (!user) GTEST_SKIP() << "no unprivileged account (nobody) on this machine";
  // On Linux each of these names leads to descriptor 1 of the process that uses it.
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    int pipeFds[2];
    // Non-blocking, so the read below returns at once if the child wrote nothing, and the test
    // cannot hang.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
    const auto run = testing::forkedCall(
        [&](std::string& text) {
          // Replaces standard output in the child alone, leaving the test program's own untouched.
          // Exit code 3 tells a failed set-up from a failed save.
          if (::dup2(pipeFds[1], 1) < 0) return 3;
          try {
            writeFileAtomically(name, lineWriter(2), "GenerateText");
          } catch (const SortilexError& error) {
            text = error.description();
            return 1;
          }
          return 0;
        },
        std::chrono::seconds(20), user);
    ::close(pipeFds[1]);
    char buffer[256];
    // What the child wrote stays in the pipe after it has ended, so reading afterwards loses
    // nothing.
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    ::close(pipeFds[0]);
    EXPECT_EQ(run.exitCode, 0) << run.text;
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "line 1\r\nline 2\r\n");
  }
}

TEST_F(AtomicFileTest, LongestValidNamesCanBeSaved) {
  // Up to the 255 bytes a folder entry may have, with and without an earlier file.
  for (const size_t length : {242u, 250u, 255u}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (existing ? " replaced" : " new"));
      // Four bytes of the length are taken by ".txt", so the full name has exactly the length of
      // the case. A temporary name built as a dot, the target's name and ".abc12345.tmp" adds 14
      // bytes, which from 242 upwards exceeds 255; a name of the ".sortilex-" form has 22 bytes
      // whatever the target.
      const fs::path target = m_folder / (std::string(length - 4, 'n') + ".txt");
      if (existing) std::ofstream(target) << "earlier";
      writeFileAtomically(target.string(), lineWriter(1), "GenerateText");
      EXPECT_EQ(readAll(target), "line 1\r\n");
      EXPECT_EQ(namesIn(m_folder).size(), 2u);
      fs::remove(target);
    }
  }
}

TEST_F(AtomicFileTest, TerminatingSignalsRemoveTheTemporaryFile) {
  // The child raises the signal half-way through its save: it must end as the signal ends a
  // process, with the earlier file intact and no temporary file left.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    // The signal is meant to end the process, so the save runs in a child and the test program
    // lives on to look at the folder.
    const auto run = testing::forkedCall([&](std::string&) {
      writeFileAtomically(
          m_target.string(),
          [sig](std::ostream& out) {
            for (int k = 0; k < 20000; ++k) out << "line " << k << "\r\n";
            // Pushes the first lines out of the stream, so the temporary file has contents when
            // the signal arrives.
            out.flush();
            ::raise(sig);
            // Reached only if the signal did not end the process; the child would then finish the
            // save and return 0, which the parent reports below.
            for (int k = 0; k < 20000; ++k) out << "line " << k << "\r\n";
          },
          "GenerateText");
      return 0;
    });
    EXPECT_FALSE(run.exited) << "the save went on after the signal";
    // The parent must see death by this very signal, not an ordinary exit code, so that a shell or
    // a supervising program can tell that the run was interrupted.
    EXPECT_EQ(run.termSignal, sig);
    expectEarlierFileOnly();
  }
}

TEST_F(AtomicFileTest, SignalsTheProgramIgnoresOrHandlesKeepTheirActions) {
  // nohup ignores SIGHUP: the save must go on; and after a save every action is as before.
  const auto run = testing::forkedCall([&](std::string& text) {
    // Set inside the child, so the test program's own signal actions stay as they were.
    std::signal(SIGHUP, SIG_IGN);
    writeFileAtomically(
        m_target.string(),
        [](std::ostream& out) {
          out << "before\r\n";
          ::raise(SIGHUP);
          // This line reaches the file only if the save left the ignored signal ignored and
          // carried on after it.
          out << "after\r\n";
        },
        "GenerateText");
    struct sigaction action {};
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      ::sigaction(sig, nullptr, &action);
      text += action.sa_handler == SIG_IGN ? "I" : action.sa_handler == SIG_DFL ? "D" : "H";
    }
    return 0;
  });
  EXPECT_EQ(run.exitCode, 0);
  // In the order SIGINT, SIGTERM, SIGHUP: the first two are back at their default action and the
  // third is still ignored.
  EXPECT_EQ(run.text, "DDI");
  EXPECT_EQ(readAll(m_target), "before\r\nafter\r\n");
  EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"list.txt"});
}

}  // namespace
}  // namespace sortilex
