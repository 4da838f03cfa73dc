// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "engine/BlockWalk.h"

namespace sortilex::testing {

/// One cell in printing order; an empty code is a blank cell.
struct ScriptedCell {
  std::string code;
  std::string group;
};
using ScriptedBlock = std::vector<ScriptedCell>;

/// Feeds blocks to a listing as the block walk announces them: a new row before the first cell
/// past the last column, never after a block's last cell.
inline void playBlocks(ListingSink& sink, int columns, const std::vector<ScriptedBlock>& blocks) {
  for (size_t b = 0; b < blocks.size(); ++b) {
    const int blockNumber = static_cast<int>(b) + 1;
    sink.blockStart(blockNumber);
    int column = 0;
    for (const ScriptedCell& c : blocks[b]) {
      if (++column > columns) {
        column = 1;
        sink.newRow();
      }
      if (c.code.empty()) {
        sink.blankCell(column);
      } else {
        sink.cell(column, c.code, c.group);
      }
    }
    sink.blockEnd(blockNumber, b + 1 == blocks.size());
  }
}

inline std::string spaces(size_t n) { return std::string(n, ' '); }
inline std::string equals(size_t n) { return std::string(n, '='); }

}  // namespace sortilex::testing
