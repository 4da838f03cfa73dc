#pragma once

#include <cstddef>
#include <string_view>

namespace sortilex {

/// Number of characters (UTF-8 code points) in text: every byte that does not continue a
/// sequence starts a character, so a stray invalid byte still counts as one.
inline int utf8Length(std::string_view text) {
  int count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace sortilex
