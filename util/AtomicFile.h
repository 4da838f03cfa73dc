// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "util/SortilexError.h"

namespace sortilex {

/// Writes a file through a temporary file in the same folder, renamed over the target only when
/// the writer has finished and everything reached the disk: a file set of one (writeFileSet).
/// On any failure (the folder cannot be written, a full disk, the writer throws) the temporary
/// file is removed, an earlier file of that name stays as it was, and a SortilexError is raised
/// (a writer's own SortilexError passes through unchanged). The stream is binary: writers put
/// their own CR LF.
///
/// A symbolic link is followed: the file it names is replaced, in that file's folder, and the
/// link stays. The new file keeps an earlier file's owner and group where the process may give
/// them, and its mode without set-user-ID or set-group-ID; a new file gets 0666 less the umask.
/// Until it is complete the temporary file is readable by its owner only. An earlier file that
/// the process may not write is refused, as a shell redirection refuses it. A character device
/// or a FIFO is written directly (a FIFO without a reader is refused instead of waited on), and
/// so is a descriptor the process holds ("/dev/stdout", "/dev/stderr", "/dev/fd/N"); a folder,
/// a block device or a socket is refused. SIGINT, SIGTERM and SIGHUP during the save
/// remove the temporary file and then end the process as they would have.
void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& writer,
                         const char* source);

/// Whether a path is written in place rather than replaced: a character device, a FIFO or a
/// descriptor the process holds. Such a file has no folder entry to put anything beside.
bool isWrittenInPlace(const std::string& path);

/// One file of a set: where it goes, what writes it, and a cap on its mode (0600 for a file
/// that must stay private whatever the listing's mode).
struct FileSetEntry {
  std::string path;
  std::function<void(std::ostream&)> writer;
  mode_t modeCap = 0777;

  static FileSetEntry ofBytes(std::string path, std::string bytes, mode_t modeCap = 0777);
};

/// Files written beside one another: listings and the companions that describe them.
struct FileSet {
  /// Renamed into place first, in this order. The first one's earlier owner and mode (or a new
  /// file's 0666 less the umask) are given to every file of the set.
  std::vector<FileSetEntry> listings;
  /// Renamed into place after every listing.
  std::vector<FileSetEntry> companions;
  /// Companions of an earlier list that this set has none of: removed with the old companions.
  std::vector<std::string> obsolete;
  /// Files the set must not name (the settings file being read, the help page).
  std::vector<std::string> reserved;
  /// When set, the existing file whose owner and mode the set's files get instead of the first
  /// listing's (a report written beside a listing that stays).
  std::string ownershipFrom;
};

/// The first path of paths that names the same file as another of them or as one of reserved
/// (the same device and inode, else the same path with every link resolved); nullopt if none.
std::optional<std::string> fileSetCollision(const std::vector<std::string>& paths,
                                            const std::vector<std::string>& reserved);

/// Writes a set so that no crash, kill or full disk ever leaves a companion beside a listing it
/// does not describe: every file is written to a complete temporary file first (a failure there
/// replaces nothing); then the old companions (and the obsolete ones) are removed, then the
/// listings and then their companions are renamed into place. A set whose paths collide is
/// refused before anything is written (FileInUseError). A failure after the first rename names
/// the files that were and were not replaced. A single listing that is a device, a FIFO or a
/// held descriptor is written in place, as writeFileAtomically writes it; a companion must be a
/// regular file.
void writeFileSet(const FileSet& set, const char* source);

/// A listing may not replace the program's own files, nor two files of a set be one.
inline constexpr const char* kMsgFileInUse = "Selected file is in use by the program";

/// A set that names one file twice, or a file the program uses; path is the one at fault.
class FileInUseError : public SortilexError {
 public:
  FileInUseError(const std::string& path, const char* source);
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace sortilex
