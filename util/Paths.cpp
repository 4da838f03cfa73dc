// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Paths.h"

#include <unistd.h>

#include <filesystem>

namespace sortilex {

// Resolves paths against the file system and lists places where data files may lie, without
// testing whether a candidate exists. In sameFile, equal strings need no disk access, and a path
// that cannot be resolved counts as different.
bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  // The weak form also accepts a path whose last parts do not exist yet.
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  if (ec) return false;
  return ca == cb;
}

std::vector<std::string> programDataFileCandidates(const std::string& programFolder,
                                                   const std::string& name) {
  return {programFolder + "/" + name, programFolder + "/../share/sortilex/" + name,
          std::string(SORTILEX_INSTALLED_DATA_DIR) + "/" + name};
}

std::vector<std::string> helpPageCandidates(const std::string& programFolder) {
  return programDataFileCandidates(programFolder, "randomization.htm");
}

std::string programFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // With ".", the candidates become relative to the working directory.
  if (ec) return ".";
  return exe.parent_path().string();
}

}  // namespace sortilex
