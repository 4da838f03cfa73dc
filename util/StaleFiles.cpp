// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/StaleFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace sortilex {

namespace {

// Sweeps a single folder for leftovers: the name test picks candidates, then file type and age
// decide what is unlinked. The limit is in seconds.
constexpr time_t kStaleSeconds = 60 * 60;

}  // namespace

void removeStaleFiles(const std::string& folder,
                      const std::function<bool(std::string_view)>& isOurs) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  // Belongs to dir, so closedir closes it too; names resolved through it stay tied to the opened
  // folder.
  const int folderFd = ::dirfd(dir);
  const time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!isOurs(entry->d_name)) continue;
    // Not followed: a link of that name is not ours, whatever it names.
    struct stat st {};
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // An age of exactly 3600 seconds is enough; a modification time in the future gives a negative
    // age, so the file stays.
    if (!S_ISREG(st.st_mode) || now - st.st_mtime < kStaleSeconds) continue;
    ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

bool isWindowFileName(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  constexpr size_t kDrawn = 8;
  // Checking for 12 characters first keeps substr within range.
  if (name.size() != kDrawn + kTail.size() || name.substr(kDrawn) != kTail) return false;
  for (const char c : name.substr(0, kDrawn)) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

void removeStaleWindowFiles(const std::string& folder) {
  removeStaleFiles(folder, isWindowFileName);
}

}  // namespace sortilex
