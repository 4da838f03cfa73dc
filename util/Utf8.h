// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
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

/// One decoded UTF-8 sequence. An invalid one stands for its longest valid beginning (at least
/// one byte) and decodes to U+FFFD.
struct Utf8Sequence {
  char32_t codePoint;
  size_t length;
  bool valid;
};

/// Decodes the sequence starting at text[i] (i < text.size()): no overlong forms, no
/// surrogates, nothing beyond U+10FFFF.
Utf8Sequence decodeUtf8(std::string_view text, size_t i);

/// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

/// Appends the UTF-8 form of a code point (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace sortilex
