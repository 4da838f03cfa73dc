// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace sortilex {

/// The next line of text from pos: a line ends at CR LF, LF or a lone CR, and the last one needs
/// no end. Advances pos past the line end; nullopt when pos is at the end of the text.
std::optional<std::string_view> nextLine(std::string_view text, size_t& pos);

/// Every line of text, by the rules of nextLine.
std::vector<std::string_view> splitLines(std::string_view text);

/// The parts of s between separators: "a,,b" gives "a", "", "b"; "" gives one empty part.
std::vector<std::string_view> splitAt(std::string_view s, char separator);

}  // namespace sortilex
