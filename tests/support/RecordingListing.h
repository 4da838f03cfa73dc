// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/BlockWalk.h"

namespace sortilex::testing {

/// Records the block walk's events as blocks of cells, and as one line per event: "start 1",
/// "cell 2 S4:A", "blank 3", "row", "end 1 last".
class RecordingListing : public ListingSink {
 public:
  struct Cell {
    int column = 0;
    bool blank = false;
    std::string code;
    std::string name;
  };
  struct Block {
    int number = 0;
    bool last = false;
    bool ended = false;
    int endNumber = 0;
    int newRows = 0;
    std::vector<Cell> cells;
  };

  void blockStart(int blockNumber) override {
    Block block;
    block.number = blockNumber;
    blocks.push_back(block);
    events.push_back("start " + std::to_string(blockNumber));
  }
  void cell(int column, std::string_view code, std::string_view name) override {
    current().cells.push_back(Cell{column, false, std::string(code), std::string(name)});
    events.push_back("cell " + std::to_string(column) + " " + std::string(code) + ":" +
                     std::string(name));
  }
  void blankCell(int column) override {
    current().cells.push_back(Cell{column, true, {}, {}});
    events.push_back("blank " + std::to_string(column));
  }
  void newRow() override {
    ++current().newRows;
    events.push_back("row");
  }
  void blockEnd(int blockNumber, bool last) override {
    current().ended = true;
    current().endNumber = blockNumber;
    current().last = last;
    events.push_back("end " + std::to_string(blockNumber) + (last ? " last" : ""));
  }

  /// Per block, the entries (code, name) in printing order, blank cells left out.
  std::vector<std::vector<std::pair<std::string, std::string>>> entries() const {
    std::vector<std::vector<std::pair<std::string, std::string>>> out;
    for (const Block& b : blocks) {
      out.emplace_back();
      for (const Cell& c : b.cells) {
        if (!c.blank) out.back().emplace_back(c.code, c.name);
      }
    }
    return out;
  }

  std::vector<Block> blocks;
  std::vector<std::string> events;

 private:
  // Events outside a block are recorded in a block numbered 0, so a faulty walk shows up in the
  // assertions instead of crashing the test.
  Block& current() {
    if (blocks.empty()) blocks.push_back(Block{});
    return blocks.back();
  }
};

}  // namespace sortilex::testing
