// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace sortilex {

/// The SHA-256 digest of bytes in lower-case hexadecimal (64 characters).
std::string sha256Hex(std::string_view bytes);

/// A SHA-256 digest taken a piece at a time.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  /// The digest of everything so far, in lower-case hexadecimal; ends the digest.
  std::string finishHex();

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
};

/// A stream that passes every byte on to another stream and hashes it on the way, so that a
/// file's digest is known the moment it is written, without reading it back.
class HashingOutput : public std::ostream {
 public:
  explicit HashingOutput(std::ostream& out) : std::ostream(&m_buffer), m_buffer(out) {}
  /// After the last byte: the SHA-256 of what passed, and how many bytes.
  std::string finishHex() {
    flush();
    return m_buffer.hash.finishHex();
  }
  uint64_t bytes() const { return m_buffer.count; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::ostream& out) : m_out(out) {}
    Sha256 hash;
    uint64_t count = 0;

   protected:
    std::streamsize xsputn(const char* data, std::streamsize n) override {
      hash.update({data, static_cast<size_t>(n)});
      count += static_cast<uint64_t>(n);
      m_out.write(data, n);
      return m_out ? n : 0;
    }
    int_type overflow(int_type c) override {
      if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
      const char byte = traits_type::to_char_type(c);
      return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override { return m_out.flush() ? 0 : -1; }

   private:
    std::ostream& m_out;
  };
  Buffer m_buffer;
};

}  // namespace sortilex
