#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace sortilex {

/// Writes a file through a temporary file in the same folder, renamed over the target only when
/// the writer has finished and everything reached the disk. On any failure (the folder cannot
/// be written, a full disk, the writer throws) the temporary file is removed, an earlier file
/// of that name stays as it was, and a SortilexError is raised (a writer's own SortilexError
/// passes through unchanged). The stream is binary: writers put their own CR LF.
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

}  // namespace sortilex
