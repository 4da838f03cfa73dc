// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"

namespace sortilex {
namespace {

/// The first fenced block under the heading, without its fences; empty when there is none.
std::string fencedBlockUnder(const std::string& markdown, const std::string& heading) {
  // The line breaks on both sides demand a whole line, so a longer heading that starts with the
  // same words is not taken.
  const size_t at = markdown.find("\n" + heading + "\n");
  if (at == std::string::npos) return {};
  const size_t open = markdown.find("\n```\n", at);
  if (open == std::string::npos) return {};
  const size_t start = open + 5;
  // The search starts at the break that ends the opening fence, so an empty block is closed by the
  // next line: with open 10, start is 15, close is 14 and the length is 0.
  const size_t close = markdown.find("\n```\n", start - 1);
  if (close == std::string::npos) return {};
  // The added 1 keeps the last line's break, which the exact comparison with the help needs.
  return markdown.substr(start, close + 1 - start);
}

TEST(Readme, CommandLineSectionIsTheToolsHelp) {
  const std::string readme = testing::readFile(std::string(SORTILEX_SOURCE_DIR) + "/README.md");
  const std::string block = fencedBlockUnder(readme, "## Command-line tool");
  ASSERT_FALSE(block.empty()) << "no fenced block under \"## Command-line tool\"";
  const testing::ChildResult help = testing::runCli({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  EXPECT_EQ(block, help.out);
}

}  // namespace
}  // namespace sortilex
