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
void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& writer,
                         const char* source);

}  // namespace sortilex
