// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sortilex::testing {

/// The 21 value lines of a settings file of two groups A and B, before any section.
inline const std::string kValueLines =
    "[Number of groups (2 - 16]\r\n2\r\n[Groups: Name of each group on a separate "
    "line]\r\nA\r\nB\r\n"
    "[Sample Size]\r\n8\r\n[Code AlphaNum: 0-Alpha, 1-Numeric, 2-Mixed]\r\n0\r\n"
    "[Code SeqRandum: 0-Sequential, 1-Random]\r\n0\r\n[Code Length: (3-10)]\r\n3\r\n"
    "[Block Option: 0-OnlyOneBlock, 1-EqualSize, 2-RandomSizesOf, 3-RandomBlockSize]\r\n0\r\n"
    "[Equal Block Size: Enter size]\r\n\r\n"
    "[UnEqual Block Sizes: Enter sizes(comma delimmited and/or range]\r\n\r\n"
    "[Output Option]\r\n1\r\n";

}  // namespace sortilex::testing
