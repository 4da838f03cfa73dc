// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/MessageSink.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"

namespace sortilex {

inline constexpr const char* kMsgErrorInBlockSizes = "Error in the value of block sizes";
inline constexpr const char* kMsgBlockSizesNotDivisible =
    "block sizes must be divisable by the number of groups";

/// What the block size procedures read at the moment of validation.
struct BlockSizeContext {
  int16_t sampleSize;      // N, at least 1
  int16_t numberOfGroups;  // G, 2 to 16
  RandomSource& random;
  MessageSink& messages;
};

/// S without its space characters (code 32).
std::string RemoveSpaces(std::string_view s);

/// True when every character is a digit, "-" or ","; the empty string passes.
bool ValidChars(std::string_view s);

/// Splits a range item at every "-": exactly two parts give their values (an empty part is 0),
/// any other count gives 0 for both. Raises Overflow for a value above 32767.
void GetMinMax(std::string_view s, int16_t& min, int16_t& max);

/// The admissible sizes of one parse, indexed from 1; element 0 holds 0 and is never drawn.
using BlockSizeList = std::vector<int16_t>;

/// Parses S (spaces removed) into the admissible sizes, in order (ranges ascending, duplicates
/// kept), and checks them against the number of groups. Shows the two parse messages; false on
/// failure (also, without a message, for a value above 32767 or a list that ends up empty).
bool parseBlockSizeList(std::string_view s, int16_t numberOfGroups, MessageSink& messages,
                        BlockSizeList& list);

/// Parses S (spaces removed) into the list of admissible sizes, checks it, and draws the
/// RandomSizesOf schedule into schedule. Shows its own messages; false on failure, with
/// schedule left empty (element 0 only).
bool BuildArr(std::string_view s, const BlockSizeContext& context, BlockSchedule& schedule);

/// True when the unequal block sizes text cannot be used; on false the schedule has been drawn.
bool NotValid(std::string_view InpStr, const BlockSizeContext& context, BlockSchedule& schedule);

/// EqualSize: N div b + 1 blocks of b. Raises Overflow when the total leaves 16 bits and Invalid
/// property value for b of 0 or less; either way the schedule is left empty.
void SetForEqualBlocks(int16_t b, int16_t sampleSize, BlockSchedule& schedule);

/// RandomBlockSize: blocks of G x m, m drawn from lo to hi, until the total passes N. The lower
/// multiplier is at least 1 and the upper at least the lower, so no block is empty and the
/// drawing always ends. Raises Overflow when the total leaves 16 bits, leaving the schedule empty.
void SetForRandomBlockSize(const BlockSizeContext& context, BlockSchedule& schedule);

/// OnlyOneBlock: one block of N.
void SetForOnlyOneBlock(int16_t sampleSize, BlockSchedule& schedule);

}  // namespace sortilex
