#pragma once

#include <string>
#include <string_view>

namespace sortilex {

/// The SHA-256 digest of bytes in lower-case hexadecimal (64 characters).
std::string sha256Hex(std::string_view bytes);

}  // namespace sortilex
