// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace sortilex {

/// The same file whatever way the paths are written: "./", "..", symbolic links resolved.
bool sameFile(const std::string& a, const std::string& b);

/// Where a data file of the program may be, in the order it is looked for: beside the program
/// (a build folder), in the data folder of an installation moved to another prefix, where this
/// build installs it.
std::vector<std::string> programDataFileCandidates(const std::string& programFolder,
                                                   const std::string& name);

/// The same for the help page, randomization.htm.
std::vector<std::string> helpPageCandidates(const std::string& programFolder);

/// The folder of the running executable.
std::string programFolder();

}  // namespace sortilex
