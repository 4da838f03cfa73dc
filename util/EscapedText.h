// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace sortilex {

/// The text with every control character written out, so that printing it can neither start a
/// new line nor send an escape sequence to a terminal: \n, \r, \t and \\ for themselves, \xHH
/// for any other C0 or C1 control, DEL, and each byte that is not part of valid UTF-8.
std::string escapedText(std::string_view text);

}  // namespace sortilex
