#include "output/Listings.h"

#include <algorithm>

#include "util/SortilexError.h"
#include "util/Utf8.h"

namespace sortilex {

int clipboardCellWidth(int16_t columns) {
  if (columns < 1) throw subscriptError("clipboardCellWidth");
  return std::min(150 / columns, 20);
}

ClipboardListing::ClipboardListing(std::string& out, int16_t columns)
    : m_out(out), m_columns(columns), m_width(clipboardCellWidth(columns)) {
  GetMaxEq(m_columns);  // refuses a column count it has no separator for, before any text
}

void ClipboardListing::blockStart(int) {}

void ClipboardListing::cell(int, std::string_view code, std::string_view groupName) {
  m_out.append(code);
  m_out.append(": ");
  m_out.append(groupName);
  const int length = utf8Length(code) + 2 + utf8Length(groupName);
  // An entry wider than the cell is kept whole: nothing of a code or name is ever cut.
  if (length < m_width) m_out.append(static_cast<size_t>(m_width - length), ' ');
}

void ClipboardListing::blankCell(int) { m_out.append(static_cast<size_t>(m_width - 2), ' '); }

void ClipboardListing::newRow() { m_out.append("\r\n"); }

void ClipboardListing::blockEnd(int, bool) {
  m_out.append("\r\n");
  m_out.append(static_cast<size_t>(GetMaxEq(m_columns)), '=');
  m_out.append("\r\n");
}

// A stratum's heading on a line of its own before its first block.
void ClipboardListing::beginStratum(int, const std::string& label) {
  m_out.append(label);
  m_out.append("\r\n");
}

}  // namespace sortilex
