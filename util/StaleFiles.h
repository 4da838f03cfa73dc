// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sortilex {

/// Removes the regular files directly in folder whose names isOurs accepts and that were last
/// written an hour ago or earlier: what killed processes of this program left behind. A file
/// written more recently may belong to a process still running, so it stays. Links, folders
/// and anything that cannot be examined stay too; failures are ignored (a leftover is harmless).
void removeStaleFiles(const std::string& folder,
                      const std::function<bool(std::string_view)>& isOurs);

/// Whether name is that of an output window's temporary file: 8 of "0" to "9" and "A" to "Z",
/// then ".tmp".
bool isWindowFileName(std::string_view name);

/// Removes the output window's temporary files that a killed program left in its data folder.
void removeStaleWindowFiles(const std::string& folder);

}  // namespace sortilex
