// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Builds list values by hand, as generation would hand them to the renderers: blocks in list
// order, subjects numbered on over the strata, a code for every subject.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RandomList.h"
#include "engine/Stratification.h"

namespace sortilex::testing {

struct HandBlock {
  int stratum = 0;  // 0-based
  std::vector<int16_t> groups;
};

/// A code that cannot be mistaken for a subject number: "N" and three digits, all different
/// for the first 900 subjects.
inline std::string handCode(int32_t subject) {
  return "N" + std::to_string(100 + subject * 37 % 900);
}

/// The list of these blocks; a stratified one takes its strata's labels and levels from the
/// definition (stratum k is the definition's stratum k + 1).
inline RandomList handMadeList(std::vector<std::string> groupNames,
                               const std::vector<HandBlock>& blocks,
                               const Stratification& strata = {}) {
  RandomList list;
  list.seed = 7;
  list.groupNames = std::move(groupNames);
  list.codes = {""};
  int32_t next = 1;
  std::vector<int> numbers(static_cast<size_t>(strata.strataCount()), 0);
  for (const HandBlock& block : blocks) {
    ListBlock made;
    made.stratum = block.stratum;
    made.number = ++numbers[static_cast<size_t>(block.stratum)];
    made.firstSubject = next;
    made.groups = block.groups;
    for (size_t k = 0; k < block.groups.size(); ++k) list.codes.push_back(handCode(next++));
    list.blocks.push_back(std::move(made));
  }
  if (strata.stratified()) {
    for (int s = 1; s <= strata.strataCount(); ++s) {
      list.strata.push_back(ListStratum{strata.label(s), strata.levelsOf(s)});
    }
  }
  return list;
}

/// Two factors of two levels each, names beyond ASCII and a comma among them.
inline Stratification twoFactors() {
  Stratification strata;
  strata.factors = {
      {"Site", "site", false, {{"Nord", ""}, {"Süd, Ost", ""}}},
      {"Age", "age", false, {{"<65", ""}, {"65+", ""}}},
  };
  return strata;
}

/// The three groups, named so that no other text holds them by accident.
inline std::vector<std::string> zyxGroups() { return {"Zyx-Alpha", "Zyx-Beta", "Zyx-Gamma"}; }

/// 60 subjects over the four strata of twoFactors(): blocks of 6, 6 and 3 in each, groups in
/// an order that changes from block to block.
inline RandomList sixtySubjects() {
  std::vector<HandBlock> blocks;
  int turn = 0;
  for (int stratum = 0; stratum < 4; ++stratum) {
    for (const int size : {6, 6, 3}) {
      HandBlock block{stratum, {}};
      for (int k = 0; k < size; ++k)
        block.groups.push_back(static_cast<int16_t>(1 + (k * 2 + turn) % 3));
      ++turn;
      blocks.push_back(block);
    }
  }
  return handMadeList(zyxGroups(), blocks, twoFactors());
}

}  // namespace sortilex::testing
