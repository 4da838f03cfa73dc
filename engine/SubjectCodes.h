// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"

namespace sortilex {

/// "0" to "9" at 0 to 9, "A" to "Z" at 10 to 35.
using AlphaNumTable = std::array<char, 36>;

/// The codes of one Generate command: element s is subject s; element 0 is unused.
using SubjectCodes = std::vector<std::string>;

AlphaNumTable BuildAlphaNumChar();

/// S preceded by L - length(S) zeros (nothing added when S is already L long or longer).
std::string ZeroPad(std::string_view s, int16_t L);

/// n in base 26 with "A" (0) to "Z" (25), filled with "A" to codeLength characters.
std::string ConvertToABC(int16_t n, int16_t codeLength);

/// n in base 36 with the digits of the table, filled with "0" to codeLength characters.
std::string ConvertToABC123(int16_t n, int16_t codeLength, const AlphaNumTable& table);

/// One random code of L characters; reseeds the source first.
std::string GetRandomCode(AlphaNumKind kind, int16_t L, RandomSource& random,
                          const AlphaNumTable& table);

/// Whether the code options are ones the program knows (a settings file can carry others).
bool knownCodeKinds(AlphaNumKind kind, SeqRandomKind seqRandom);

/// The smallest code length with which `subjects` subjects can all get their own code of this
/// kind: the digits of the last number for sequential codes, else the smallest L with
/// (alphabet size)^L >= subjects. At least 1. Only for known kinds.
int16_t smallestCodeLength(AlphaNumKind kind, SeqRandomKind seqRandom, int32_t subjects);

/// One code per subject of settings.Schedule (SumArr of it), by the code options.
/// Callers run the generation check first; settings it would refuse raise SortilexError here
/// rather than producing unusable codes or drawing without end.
SubjectCodes CreateCodeArr(const RandomizationSettings& settings, RandomSource& random,
                           const AlphaNumTable& table);

}  // namespace sortilex
