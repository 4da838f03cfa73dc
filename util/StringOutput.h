// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace sortilex {

/// A stream that appends to a string the caller owns and may have reserved, so a listing is
/// rendered into memory without the copies of a growing string stream.
class StringOutput : public std::ostream {
 public:
  explicit StringOutput(std::string& text) : std::ostream(&m_buffer), m_buffer(text) {}

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::string& text) : m_text(text) {}

   protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override {
      m_text.append(data, static_cast<size_t>(count));
      return count;
    }
    int_type overflow(int_type c) override {
      if (!traits_type::eq_int_type(c, traits_type::eof())) m_text += traits_type::to_char_type(c);
      return traits_type::not_eof(c);
    }

   private:
    std::string& m_text;
  };
  Buffer m_buffer;
};

}  // namespace sortilex
