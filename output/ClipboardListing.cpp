// SPDX-License-Identifier: GPL-3.0-or-later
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
    : m_out(out), m_width(clipboardCellWidth(columns)) {
  // Refuses a column count it has no separator for, before any text.
  m_separatorLines = "\r\n" + std::string(static_cast<size_t>(GetMaxEq(columns)), '=') + "\r\n";
}

void ClipboardListing::blockStart(int) {}

void ClipboardListing::cell(int, std::string_view code, std::string_view groupName) {
  m_out.append(code);
  m_out.append(": ");
  m_out.append(groupName);
  const int length = utf8Length(code) + 2 + utf8Length(groupName);
  // An entry as wide as the cell or wider is kept whole, nothing of a code or name is ever cut,
  // and one space keeps the next cell's code off its name.
  m_out.append(static_cast<size_t>(length < m_width ? m_width - length : 1), ' ');
}

void ClipboardListing::blankCell(int) { m_out.append(static_cast<size_t>(m_width - 2), ' '); }

void ClipboardListing::newRow() { m_out.append("\r\n"); }

void ClipboardListing::blockEnd(int, bool) { m_out.append(m_separatorLines); }

// A stratum's heading on a line of its own before its first block.
void ClipboardListing::beginStratum(int, const std::string& label) {
  m_out.append(label);
  m_out.append("\r\n");
}

}  // namespace sortilex
