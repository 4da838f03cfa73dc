// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/Listings.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "util/Utf8.h"

namespace sortilex {

namespace {

// Writes a listing to a stream as an HTML page with one table per block. begin writes the page's
// top and marks a table as due; blockStart opens it, the cell and row calls fill it, and blockEnd
// closes it and marks the next. Opening tables late lets beginStratum put its heading between two
// of them. The page is closed once, by the last block or else by end. Codes, names, labels and
// titles are escaped, while the heading lines are written as given.
constexpr std::string_view kHeadLine =
    "<html><head><title>Random Sequence</title></head><body style='font-family:Arial'>\r\n";
constexpr std::string_view kBlankCellLine = "<td>&nbsp;</td>\r\n";
constexpr std::string_view kNewRowLine = "</tr><tr>\r\n";
constexpr std::string_view kTableEndLines = "</tr></table>\r\n<hr>\r\n";
constexpr std::string_view kPageEndLine = "</body></html>\r\n";

// Writes a decimal reference: code point 233 becomes &#233;. A 32-bit number has at most ten
// digits, so the buffer suffices.
void appendReference(std::string& out, char32_t codePoint) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, uint32_t{codePoint});
  out.append("&#");
  out.append(digits, result.ptr);
  out.push_back(';');
}

/// Bytes copied as they are: ASCII other than the five markup characters.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 0x80; ++c) plain[c] = true;
  for (const char c : {'&', '<', '>', '"', '\''}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

// The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative index.
bool isPlain(char c) { return kPlain[static_cast<unsigned char>(c)]; }

void appendEscaped(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // Codes and names are mostly plain ASCII: copy such runs whole.
    size_t plainEnd = i;
    while (plainEnd < text.size() && isPlain(text[plainEnd])) ++plainEnd;
    if (plainEnd > i) {
      out.append(text.substr(i, plainEnd - i));
      i = plainEnd;
      continue;
    }
    const char c = text[i];
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '"':
        out.append("&quot;");
        break;
      case '\'':
        out.append("&#39;");
        break;
      default:
        // Turning all else into references keeps the output pure ASCII, so the page needs no
        // charset declaration.
        if (static_cast<unsigned char>(c) >= 0x80) {
          const Utf8Sequence sequence = decodeUtf8(text, i);
          appendReference(out, sequence.codePoint);
          // Steps over the whole sequence; continue then skips the single-byte step below.
          i += sequence.length;
          continue;
        }
        out.push_back(c);
    }
    ++i;
  }
}

}  // namespace

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscaped(out, text);
  return out;
}

HtmlListing::HtmlListing(std::ostream& out, bool tableBorder, int16_t cellSpacing) : m_out(out) {
  m_tableOpening = "<table border='";
  m_tableOpening += tableBorder ? "1" : "0";
  m_tableOpening += "' cellspacing='";
  m_tableOpening += std::to_string(cellSpacing);
  m_tableOpening += "' width='100%' nowrap=1><tr>\r\n";
}

void HtmlListing::setHeading(std::string lines) { m_heading = std::move(lines); }

// An empty title clears an earlier one, and begin then writes no h1 line.
void HtmlListing::setTitle(std::string_view title) {
  m_title.clear();
  if (title.empty()) return;
  m_title.assign("<h1>");
  appendEscaped(m_title, title);
  m_title.append("</h1>\r\n");
}

void HtmlListing::begin() {
  write(kHeadLine);
  write(m_heading);
  write(m_title);
  m_tableDue = true;
}

void HtmlListing::openTableWhenDue() {
  if (!m_tableDue) return;
  write(m_tableOpening);
  m_tableDue = false;
}

void HtmlListing::beginStratum(int, const std::string& label) {
  m_line.assign("<h3>");
  appendEscaped(m_line, label);
  m_line.append("</h3>\r\n");
  write(m_line);
}

void HtmlListing::blockStart(int) { openTableWhenDue(); }

void HtmlListing::cell(int, std::string_view code, std::string_view groupName) {
  m_line.assign("<td>");
  appendEscaped(m_line, code);
  m_line.append(": <b>");
  appendEscaped(m_line, groupName);
  m_line.append("</b></td>\r\n");
  write(m_line);
}

void HtmlListing::blankCell(int) { write(kBlankCellLine); }

void HtmlListing::newRow() { write(kNewRowLine); }

void HtmlListing::blockEnd(int, bool lastBlock) {
  write(kTableEndLines);
  if (lastBlock) {
    write(kPageEndLine);
    // Makes a later end write nothing, so the closing tags appear once.
    m_pageClosed = true;
  } else {
    m_tableDue = true;
  }
}

void HtmlListing::end() {
  if (m_pageClosed) return;
  // If a table is still due, as after begin with no blocks, it is opened here so that the closing
  // tags below have a match.
  openTableWhenDue();
  write("</tr></table>\r\n");
  write(kPageEndLine);
  m_pageClosed = true;
}

void HtmlListing::write(std::string_view lines) {
  m_out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
}

}  // namespace sortilex
