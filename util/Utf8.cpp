// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Utf8.h"

namespace sortilex {

namespace {
// Converts between UTF-8 bytes and code points. decodeUtf8 handles one sequence and reports its
// length, which isValidUtf8 adds to its index until the text ends or a sequence fails. appendUtf8
// goes the other way and leaves the range of the code point to its caller.
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

Utf8Sequence decodeUtf8(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};
  int continuation = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
  char32_t value = 0;
  // 0xC0 and 0xC1 could only start overlong forms, so they fall to the last branch along with
  // stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return {kReplacement, 1, false};
  }
  for (int k = 1; k <= continuation; ++k) {
    const size_t at = i + static_cast<size_t>(k);
    // The bounds test must come first, so that a sequence cut off by the end of the text is not
    // read past it.
    const bool ok = at < text.size() &&
                    (k == 1 ? byte(at) >= low && byte(at) <= high : (byte(at) & 0xC0) == 0x80);
    // The failing byte is not counted: E2 82 41 gives length 2, and decoding can resume at 41.
    if (!ok) return {kReplacement, static_cast<size_t>(k), false};
    // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte(at) & 0x3F);
  }
  return {value, static_cast<size_t>(continuation) + 1, true};
}

bool isValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Sequence sequence = decodeUtf8(bytes, i);
    if (!sequence.valid) return false;
    i += sequence.length;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace sortilex
