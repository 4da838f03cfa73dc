// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/BlockSizes.h"

#include <algorithm>

#include "engine/Numbers.h"
#include "util/Lines.h"
#include "util/SortilexError.h"

namespace sortilex {

std::string RemoveSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

bool ValidChars(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == ','; });
}

void GetMinMax(std::string_view s, int16_t& min, int16_t& max) {
  const std::vector<std::string_view> parts = splitAt(s, '-');
  if (parts.size() != 2) {
    min = 0;
    max = 0;
    return;
  }
  min = readInt16(parts[0], "GetMinMax");
  max = readInt16(parts[1], "GetMinMax");
}

bool parseBlockSizeList(std::string_view s, int16_t numberOfGroups, MessageSink& messages,
                        BlockSizeList& list) {
  list = BlockSizeList{0};
  if (s.empty()) return false;
  // Once an entry is not a multiple of the groups the outcome is the divisibility refusal (unless
  // a later item fails first), so later entries need not be stored: a pasted run of wide ranges
  // then costs no memory.
  bool notDivisible = false;
  const auto append = [&](int32_t value) {
    if (notDivisible) return;
    if (numberOfGroups == 0 || value % numberOfGroups != 0) notDivisible = true;
    list.push_back(static_cast<int16_t>(value));
  };
  try {
    for (const std::string_view item : splitAt(s, ',')) {
      if (item.find('-') != std::string_view::npos) {
        int16_t min = 0;
        int16_t max = 0;
        GetMinMax(item, min, max);
        if (min == 0 || max == 0) {
          messages.showMessage(kMsgErrorInBlockSizes);
          list = BlockSizeList{0};
          return false;
        }
        for (int32_t v = min; v <= max && !notDivisible; ++v) append(v);
      } else {
        const int16_t value = item.empty() ? 0 : readInt16(item, "BuildArr");
        if (value == 0) {
          messages.showMessage(kMsgErrorInBlockSizes);
          list = BlockSizeList{0};
          return false;
        }
        append(value);
      }
    }
  } catch (const SortilexError&) {
    // A number above 32767 ends the parse; the caller's message covers it.
    list = BlockSizeList{0};
    return false;
  }
  if (notDivisible) {
    messages.showMessage(kMsgBlockSizesNotDivisible);
    list = BlockSizeList{0};
    return false;
  }
  return list.size() > 1;
}

bool BuildArr(std::string_view s, const BlockSizeContext& context, BlockSchedule& schedule) {
  schedule = emptyBlockSchedule();
  BlockSizeList list;
  if (!parseBlockSizeList(s, context.numberOfGroups, context.messages, list)) return false;
  try {
    const int16_t count = toInt16(static_cast<double>(list.size() - 1), "BuildArr");
    context.random.reseed();
    BlockSchedule drawn = emptyBlockSchedule();
    int16_t total = 0;
    do {
      const int16_t size = list[RandomBetween(context.random, 1, count)];
      drawn.push_back(size);
      total = checkedAdd16(total, size, "BuildArr");
    } while (total < context.sampleSize);
    schedule = std::move(drawn);
    return true;
  } catch (const SortilexError&) {
    // Too many admissible sizes to draw a position from, or a total beyond 16 bits.
    return false;
  }
}

bool NotValid(std::string_view InpStr, const BlockSizeContext& context, BlockSchedule& schedule) {
  if (InpStr.empty()) return true;
  const std::string s = RemoveSpaces(InpStr);
  if (!ValidChars(s)) return true;
  return !BuildArr(s, context, schedule);
}

void SetForEqualBlocks(int16_t b, int16_t sampleSize, BlockSchedule& schedule) {
  schedule = emptyBlockSchedule();
  if (b <= 0) throw invalidPropertyValueError("SetForEqualBlocks");
  const int32_t count = intDiv(sampleSize, b) + 1;
  // The total is checked before anything is filled, so a refusal leaves no partial schedule.
  checkedMul16(b, count, "SetForEqualBlocks");
  schedule.insert(schedule.end(), static_cast<size_t>(count), b);
}

void SetForRandomBlockSize(const BlockSizeContext& context, BlockSchedule& schedule) {
  schedule = emptyBlockSchedule();
  const int16_t groups = context.numberOfGroups;
  if (groups <= 0) throw invalidPropertyValueError("SetForRandomBlockSize");
  context.random.reseed();
  const int32_t q = intDiv(context.sampleSize, groups);
  // Small samples would give a lower multiplier of 0 (empty blocks) or both bounds 0 (a drawing
  // that never ends): every block holds at least one subject per group.
  const int16_t lo = static_cast<int16_t>(std::max<int32_t>(intDiv(q + 1, 5), 1));
  const int16_t hi = static_cast<int16_t>(std::max<int32_t>(intDiv(q + 1, 3), lo));
  BlockSchedule drawn = emptyBlockSchedule();
  int16_t total = 0;
  do {
    const int16_t size =
        checkedMul16(groups, RandomBetween(context.random, lo, hi), "SetForRandomBlockSize");
    drawn.push_back(size);
    total = checkedAdd16(total, size, "SetForRandomBlockSize");
  } while (total <= context.sampleSize);
  schedule = std::move(drawn);
}

void SetForOnlyOneBlock(int16_t sampleSize, BlockSchedule& schedule) {
  schedule = BlockSchedule{0, sampleSize};
}

}  // namespace sortilex
