// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/EscapedText.h"

#include "util/Utf8.h"

namespace sortilex {

namespace {

void appendHex(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

std::string escapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Sequence sequence = decodeUtf8(text, i);
    const char32_t cp = sequence.codePoint;
    if (!sequence.valid) {
      for (size_t k = 0; k < sequence.length; ++k) {
        appendHex(out, static_cast<unsigned char>(text[i + k]));
      }
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\\') {
      out += "\\\\";
    } else if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f)) {
      for (size_t k = 0; k < sequence.length; ++k) {
        appendHex(out, static_cast<unsigned char>(text[i + k]));
      }
    } else {
      out.append(text.substr(i, sequence.length));
    }
    i += sequence.length;
  }
  return out;
}

}  // namespace sortilex
