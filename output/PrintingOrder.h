#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sortilex {

/// The walk delivers a block in printing order: its entries laid out column by column in
/// Columns columns and read row by row, blank cells filling up the last row. Given which
/// printing positions are blank, returns the printing position (0-based) of every entry in list
/// order. Raises Invalid property value when columns is below 1, and Subscript out of range,
/// with source as its source, when the cells cannot be such a block.
std::vector<size_t> printingPositionsInListOrder(const std::vector<bool>& blank, int16_t columns,
                                                 const char* source);

}  // namespace sortilex
