#include "engine/RandomList.h"

#include "engine/Numbers.h"
#include "util/SortilexError.h"

namespace sortilex {

int32_t RandomList::subjects() const {
  int32_t n = 0;
  for (const ListBlock& block : blocks) n += block.size();
  return n;
}

void walkList(const RandomList& list, int16_t columns, ListingSink& sink) {
  if (columns < 1) throw invalidPropertyValueError("walkList");
  const size_t blockCount = list.blocks.size();
  int stratum = -1;
  for (size_t b = 0; b < blockCount; ++b) {
    const ListBlock& block = list.blocks[b];
    if (list.stratified() && block.stratum != stratum) {
      stratum = block.stratum;
      sink.beginStratum(stratum + 1, list.strata[static_cast<size_t>(stratum)].label);
    }
    const auto B = static_cast<int16_t>(block.size());
    sink.blockStart(block.number);
    // The grid is filled column by column and read row by row.
    const int16_t R = RaiseToLimit(B, columns);
    const int32_t rows = R / columns;
    int column = 0;
    for (int32_t c = 1; c <= rows; ++c) {
      for (int32_t r = 0; r < columns; ++r) {
        if (++column > columns) {
          column = 1;
          sink.newRow();
        }
        const int32_t entry = r * rows + c;
        if (entry > B) {
          sink.blankCell(column);
          continue;
        }
        const int32_t subject = block.firstSubject + entry - 1;
        if (subject < 1 || static_cast<size_t>(subject) >= list.codes.size())
          throw subscriptError("walkList");
        sink.cell(column, list.codes[static_cast<size_t>(subject)],
                  list.groupName(block.groups[static_cast<size_t>(entry - 1)]));
      }
    }
    sink.blockEnd(block.number, b + 1 == blockCount);
  }
}

}  // namespace sortilex
