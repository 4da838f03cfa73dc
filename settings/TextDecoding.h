// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace sortilex {

/// Windows-1252 bytes as UTF-8. The five bytes that code page leaves undefined (0x81, 0x8D,
/// 0x8F, 0x90, 0x9D) become the control characters of the same number, as Windows maps them.
std::string windows1252ToUtf8(std::string_view bytes);

/// Text of a file made by this program (UTF-8) or by older Windows programs (Windows-1252):
/// the bytes unchanged when they are valid UTF-8, else decoded from Windows-1252.
std::string decodeSettingsText(std::string_view bytes);

}  // namespace sortilex
