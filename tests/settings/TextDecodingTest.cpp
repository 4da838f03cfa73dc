// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/TextDecoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace sortilex {
namespace {

struct DecodeCase {
  std::string bytes;
  std::string text;
};

TEST(TextDecoding, KeepsValidUtf8AndDecodesEverythingElseAsWindows1252) {
  const DecodeCase cases[] = {
      {"plain", "plain"},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"Caf\xE9", "Caf\xC3\xA9"},
      {"\x80\x9F\xFF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF"},
      {"Patient\x92s arm", "Patient\xE2\x80\x99s arm"},  // the apostrophe Windows editors type
      {"\x93"
       "Drug\x94 \x96 \x85",
       "\xE2\x80\x9C"
       "Drug\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6"},
      {"\x81\x8D", "\xC2\x81\xC2\x8D"},                  // undefined in the code page
      {"\xC3", "\xC3\x83"},                              // a sequence cut short
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // overlong "/"
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(decodeSettingsText(c.bytes), c.text);
  }
}

/// The byte as the C library's own Windows-1252 converter decodes it; empty where the code page
/// leaves it undefined.
std::string systemDecoding(unsigned char byte) {
  const iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "no converter";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* from = in;
  char* to = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t done = ::iconv(cd, &from, &inLeft, &to, &outLeft);
  ::iconv_close(cd);
  return done == static_cast<size_t>(-1) ? std::string() : std::string(out, to);
}

// Every byte of the code page beyond ASCII, within a line that is otherwise plain text, decodes as
// the system's converter has it; the five it leaves undefined become the control characters.
TEST(TextDecoding, EveryByteOfTheCodePageAsTheSystemConverterHasIt) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    SCOPED_TRACE(b);
    std::string expected = systemDecoding(byte);
    if (expected.empty()) {
      ASSERT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
      expected = std::string{'\xC2', static_cast<char>(byte)};
    }
    const std::string line = "Drug " + std::string(1, static_cast<char>(byte)) + " arm";
    EXPECT_EQ(decodeSettingsText(line), "Drug " + expected + " arm");
  }
}

}  // namespace
}  // namespace sortilex
