// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Lines.h"

namespace sortilex {

std::optional<std::string_view> nextLine(std::string_view text, size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) {
    const std::string_view line = text.substr(pos);
    pos = text.size();
    return line;
  }
  const std::string_view line = text.substr(pos, end - pos);
  pos = end + 1;
  if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  return line;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (const auto line = nextLine(text, pos)) lines.push_back(*line);
  return lines;
}

std::vector<std::string_view> splitAt(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace sortilex
