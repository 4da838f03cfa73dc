// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/StaleFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace sortilex {
namespace {

namespace fs = std::filesystem;

// Checks the removal of left-over window files by age, name and file type in a real temporary
// folder. A table of files is written and some are set back in time, then a directory and a link
// with fitting names join them. One call must then remove exactly the rows marked for it.
TEST(StaleFilesTest, RemovesOnlyHourOldOutputWindowFiles) {
  std::string pattern = (fs::temp_directory_path() / "sortilex-stale-XXXXXX").string();
  // mkdtemp writes the folder's real name over the X's in place, so pattern is read only after
  // this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(61);
  struct Case {
    const char* name;
    bool old;
    bool removed;
  };
  const Case cases[] = {
      {"AB12CD34.tmp", true, true},   {"00000000.tmp", true, true},
      {"ZZZZZZZZ.tmp", false, false},  // a window may still show it
      {"ab12cd34.tmp", true, false},  {"AB12CD3.tmp", true, false},
      {"AB12CD345.tmp", true, false}, {"AB12CD34.TMP", true, false},
      {"AB12CD34.txt", true, false},  {"AB-2CD34.tmp", true, false},
      {"saved.stg", true, false},
  };
  for (const Case& c : cases) {
    std::ofstream(folder / c.name) << "list";
    // The temporary stream above is closed by now, so no late write can renew the time set here.
    if (c.old) fs::last_write_time(folder / c.name, old);
  }
  fs::create_directory(folder / "QQQQQQQQ.tmp");
  fs::create_symlink("saved.stg", folder / "LLLLLLLL.tmp");
  // last_write_time would follow the link to saved.stg; utimensat with AT_SYMLINK_NOFOLLOW dates
  // the link itself.
  const timespec oldTimes[2] = {{0, UTIME_OMIT}, {1000000000, 0}};  // a link of 2001
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "LLLLLLLL.tmp").c_str(), oldTimes, AT_SYMLINK_NOFOLLOW),
            0);

  removeStaleWindowFiles(folder.string());
  for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(folder / "QQQQQQQQ.tmp"));
  EXPECT_TRUE(fs::is_symlink(folder / "LLLLLLLL.tmp"));
  removeStaleWindowFiles((folder / "missing").string());  // no folder: nothing to do, no error
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sortilex
