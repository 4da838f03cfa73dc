// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/Listings.h"

#include <algorithm>
#include <utility>

#include "util/SortilexError.h"
#include "util/Utf8.h"

namespace sortilex {

namespace {

constexpr int kColumnPitch = 20;
constexpr int kWindowEqPerColumn = 13;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

int GetMaxEq(int16_t columns) {
  static constexpr int kMaxEq[] = {20, 35, 55, 75, 95, 110, 130, 137, 142, 148};
  if (columns < 1 || columns > 10) throw subscriptError("GetMaxEq");
  return kMaxEq[columns - 1];
}

TextListing::TextListing(std::ostream& out, int16_t columns, Variant variant)
    : m_out(out), m_columns(columns), m_variant(variant) {
  // Refuses a column count it has no rule for, before any text.
  const int count =
      m_variant == Variant::Window ? kWindowEqPerColumn * m_columns : GetMaxEq(m_columns);
  m_separatorLine.assign(static_cast<size_t>(std::max(count, 0)), '=');
  m_separatorLine.append(kLineEnd);
  m_line.reserve(static_cast<size_t>(kColumnPitch) * 10 + 64);
}

void TextListing::blockStart(int) {}

void TextListing::cell(int column, std::string_view code, std::string_view groupName) {
  moveTo(column);
  write(code);
  const NameTail& tail = tailOf(groupName);
  m_line.append(tail.text);
  m_position += tail.length;
}

const TextListing::NameTail& TextListing::tailOf(std::string_view groupName) {
  for (const NameTail& tail : m_tails) {
    if (tail.data == groupName.data() && tail.size == groupName.size()) return tail;
  }
  // Names from elsewhere than one list's strings are measured afresh once the table is full.
  if (m_tails.size() >= 64) m_tails.clear();
  std::string text = ": ";
  text.append(groupName);
  const int length = utf8Length(text);
  return m_tails.emplace_back(NameTail{groupName.data(), groupName.size(), std::move(text), length});
}

void TextListing::blankCell(int column) {
  moveTo(column);
  write(m_variant == Variant::Window ? "   " : " ");
}

void TextListing::newRow() { endLine(); }

void TextListing::blockEnd(int, bool) {
  endLine();
  m_out.write(m_separatorLine.data(), static_cast<std::streamsize>(m_separatorLine.size()));
}

void TextListing::moveTo(int column) {
  const int target = kColumnPitch * (column - 1) + 1;
  if (m_position > target) {
    // The previous entry ran past this column: start the cell at its column on a fresh line.
    endLine();
  }
  m_line.append(static_cast<size_t>(target - m_position), ' ');
  m_position = target;
}

void TextListing::write(std::string_view text) {
  m_line.append(text);
  m_position += utf8Length(text);
}

void TextListing::setHeading(std::string lines) { m_heading = std::move(lines); }

void TextListing::setTitle(std::string_view title) {
  m_title.clear();
  if (title.empty()) return;
  m_title.assign(title).append(kLineEnd).append(kLineEnd);
}

void TextListing::endLine() {
  // The heading and title go before the first line, which every rendering starts with.
  if (!m_heading.empty() || !m_title.empty()) {
    m_out.write(m_heading.data(), static_cast<std::streamsize>(m_heading.size()));
    m_out.write(m_title.data(), static_cast<std::streamsize>(m_title.size()));
    m_heading.clear();
    m_title.clear();
  }
  m_line.append(kLineEnd);
  m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
  m_line.clear();
  m_position = 1;
}

// A stratum's heading on a line of its own before its first block.
void TextListing::beginStratum(int, const std::string& label) {
  if (m_position != 1) endLine();
  write(label);
  endLine();
}

}  // namespace sortilex
