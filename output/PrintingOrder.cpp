#include "output/PrintingOrder.h"

#include "util/SortilexError.h"

namespace sortilex {

std::vector<size_t> printingPositionsInListOrder(const std::vector<bool>& blank, int16_t columns,
                                                 const char* source) {
  if (columns < 1) throw invalidPropertyValueError(source);
  const size_t width = static_cast<size_t>(columns);
  const size_t cells = blank.size();
  if (cells % width != 0) throw subscriptError(source);
  size_t size = 0;
  for (const bool b : blank) size += !b;
  std::vector<size_t> positions(size);
  // Printing position k holds the entry in row k / width and column k % width of a grid filled
  // column by column; an entry past the block's size is a blank cell.
  const size_t rows = cells / width;
  for (size_t k = 0; k < cells; ++k) {
    const size_t entry = (k % width) * rows + k / width;  // 0-based
    if (blank[k] != (entry >= size)) throw subscriptError(source);
    if (!blank[k]) positions[entry] = k;
  }
  return positions;
}

}  // namespace sortilex
