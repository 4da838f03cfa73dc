#include "util/FileRead.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "util/SortilexError.h"

namespace sortilex {

std::string readFileBytes(const std::string& path, size_t maxBytes, const char* source) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) throw fileNotFoundError(source);
  if (ec) throw fileAccessError(source, ec.message());
  if (std::filesystem::is_directory(status)) throw fileAccessError(source, "a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw fileAccessError(source);
  std::string bytes;
  char chunk[1 << 16];
  while (bytes.size() < maxBytes) {
    const size_t want = std::min(sizeof chunk, maxBytes - bytes.size());
    in.read(chunk, static_cast<std::streamsize>(want));
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
    if (static_cast<size_t>(in.gcount()) < want) break;
  }
  if (in.bad()) throw fileAccessError(source);
  return bytes;
}

}  // namespace sortilex
