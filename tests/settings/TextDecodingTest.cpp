#include "settings/TextDecoding.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sortilex
