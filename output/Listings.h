// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BlockWalk.h"
#include "engine/RandomList.h"
#include "engine/WalkProgress.h"
#include "util/AtomicFile.h"

namespace sortilex {

/// Number of "=" characters closing a block in the text file and the clipboard text.
int GetMaxEq(int16_t columns);

/// Clipboard cell width: 150 div Columns, at most 20.
int clipboardCellWidth(int16_t columns);

/// Listing kind chosen by the last three characters of a file name, compared in upper case.
enum class ListingKind { Html, Text, Csv, Refused };
inline constexpr const char* kMsgOnlyHtmOrText = "Only htm ot text files allowed!";
ListingKind listingKindForPath(std::string_view path);

/// The text listing (file and output-window variants): 20-character column pitch counted in
/// characters, CR LF line ends. Each line is built in a buffer and handed to the stream whole.
class TextListing : public ListingSink {
 public:
  enum class Variant { File, Window };
  TextListing(std::ostream& out, int16_t columns, Variant variant = Variant::File);
  void blockStart(int blockNumber) override;
  void cell(int column, std::string_view code, std::string_view groupName) override;
  void blankCell(int column) override;
  void newRow() override;
  void blockEnd(int blockNumber, bool lastBlock) override;
  void beginStratum(int stratum, const std::string& label) override;
  /// Lines (CR LF ended) written at the top, before the title; none by default.
  void setHeading(std::string lines);
  /// The study title and an empty line at the top, after the heading; none when empty.
  void setTitle(std::string_view title);

 private:
  void moveTo(int column);
  void write(std::string_view text);
  void endLine();

  std::ostream& m_out;
  int16_t m_columns;
  Variant m_variant;
  std::string m_line;           // the current line, without its CR LF
  std::string m_separatorLine;  // the "=" line closing a block, with its CR LF
  int m_position = 1;           // character position of the next character on the current line
  std::string m_heading;        // written before the first line, then cleared
  std::string m_title;          // with its empty line, likewise

  /// ": NAME" for a group name, with its length in characters: a list names only a few groups,
  /// so each is measured once, not once per cell.
  struct NameTail {
    const char* data;
    size_t size;
    std::string text;
    int length;
  };
  const NameTail& tailOf(std::string_view groupName);
  std::vector<NameTail> m_tails;
};

/// The HTML page, one table per block; codes and names escaped.
class HtmlListing : public ListingSink {
 public:
  HtmlListing(std::ostream& out, bool tableBorder, int16_t cellSpacing);
  /// Whole HTML lines (CR LF included) that begin() writes after the head line; none by
  /// default.
  void setHeading(std::string lines);
  /// The study title as an escaped <h1> line after the heading; none when empty.
  void setTitle(std::string_view title);
  /// Writes the head line, the heading and title when set, and the first table opening line.
  void begin();
  void blockStart(int blockNumber) override;
  void cell(int column, std::string_view code, std::string_view groupName) override;
  void blankCell(int column) override;
  void newRow() override;
  void blockEnd(int blockNumber, bool lastBlock) override;
  /// A stratum's heading goes before its first table.
  void beginStratum(int stratum, const std::string& label) override;
  /// Closes the page when no last block did (a walk of no blocks), so it is never left open.
  void end();

 private:
  void write(std::string_view lines);  // whole lines, CR LF included
  void openTableWhenDue();

  std::ostream& m_out;
  std::string m_tableOpening;  // with its CR LF
  std::string m_line;          // reused for each cell line
  std::string m_heading;       // whole lines, CR LF included
  std::string m_title;         // the <h1> line, or empty
  bool m_tableDue = false;     // a table opening is owed before the next cell or the page end
  bool m_pageClosed = false;
};

/// HTML text of a code or name: & < > " ' escaped, characters beyond ASCII as numeric
/// character references (invalid UTF-8 bytes as U+FFFD).
std::string htmlEscape(std::string_view text);

/// The clipboard text: fixed-width cells of W characters; an entry of W characters or more is
/// written whole and followed by one space.
class ClipboardListing : public ListingSink {
 public:
  ClipboardListing(std::string& out, int16_t columns);
  void blockStart(int blockNumber) override;
  void cell(int column, std::string_view code, std::string_view groupName) override;
  void blankCell(int column) override;
  void newRow() override;
  void blockEnd(int blockNumber, bool lastBlock) override;
  void beginStratum(int stratum, const std::string& label) override;

 private:
  std::string& m_out;
  int m_width;
  std::string m_separatorLines;  // CR LF, the "=" line and its CR LF that close a block
};

/// How a list is laid out: the options the dialog confirmed for the listings.
struct ListingLayout {
  int16_t columns = 6;
  int16_t cellSpacing = 1;
  bool tableBorder = false;
  /// The study title at the top of the HTML and text files; none when empty.
  std::string title;
  /// Lines before the title in the listing's own form (HTML or CR LF ended text): the mark of an
  /// unblinding key; none when empty.
  std::string heading;

  static ListingLayout of(const RandomizationSettings& settings) {
    return ListingLayout{
        settings.Columns, settings.CellSpacing, settings.TableBorder, settings.StudyTitle, {}};
  }
};

/// Listings of a made list into a stream or a string; they raise SortilexError.
void writeTextListing(std::ostream& out, const RandomList& list, const ListingLayout& layout);
void writeWindowListing(std::ostream& out, const RandomList& list, const ListingLayout& layout);
void writeHtmlListing(std::ostream& out, const RandomList& list, const ListingLayout& layout);
std::string clipboardListingText(const RandomList& list, const ListingLayout& layout);

/// The renderings of a list, chosen by the desktop program's output option or the
/// command-line tool's --format. CSV is rendered by the strata's subject rows, above this
/// layer (generation/ListingOutput.h renders every format).
enum class ListingFormat { Html, Text, Window, Clipboard, Csv };

/// One of the four renderings into a stream; the CSV format raises Invalid property value here.
void writeListing(ListingFormat format, std::ostream& out, const RandomList& list,
                  const ListingLayout& layout);

}  // namespace sortilex
