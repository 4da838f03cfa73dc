// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/ScratchFolder.h"
#include "util/Lines.h"

namespace sortilex {
namespace {

// Runs the awk script that turns the Markdown changelog into a Debian one, as a child process, and
// checks its output, exit code and error text. convert puts the given Markdown in a scratch folder
// and passes a fixed maintainer, development version and date, so the expected text is the same on
// any day. The last test feeds the project's own changelog through the same path.
const std::string kSource = SORTILEX_SOURCE_DIR;

/// The package's changelog made from a CHANGELOG.md of the given text, as the build makes it.
testing::ChildResult convert(const std::string& markdown) {
  // Stays in scope until the child has ended, because awk reads its input from this folder.
  const testing::ScratchFolder dir;
  testing::writeFile(dir / "CHANGELOG.md", markdown);
  return testing::runChild(
      "/usr/bin/awk", {"-v", "package=sortilex", "-v", "maintainer=Dev <dev@example.org>", "-v",
                       "unreleased_version=1.2.0~dev", "-v", "today=2024-02-29", "-f",
                       kSource + "/cmake/DebianChangelog.awk", dir / "CHANGELOG.md"});
}

TEST(DebianChangelog, ReleasesBecomeEntriesOfTheirVersionAndDate) {
  // The Unreleased entry takes its version and date from the variables set in convert, while
  // releases take theirs from the heading. The indented line must join the change above it with a
  // single space.
  const testing::ChildResult run = convert(
      "# Changelog\n\n## Unreleased\n- New thing.\n\n## 1.1.0 (2026-12-18)\n- A change\n  "
      "continued here.\n- Another.\n\n## 1.0.0 (2000-01-01)\n- First release.\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "sortilex (1.2.0~dev) UNRELEASED; urgency=medium\n\n"
            "  * New thing.\n\n"
            " -- Dev <dev@example.org>  Thu, 29 Feb 2024 00:00:00 +0000\n\n"
            "sortilex (1.1.0) unstable; urgency=medium\n\n"
            "  * A change continued here.\n"
            "  * Another.\n\n"
            " -- Dev <dev@example.org>  Fri, 18 Dec 2026 00:00:00 +0000\n\n"
            "sortilex (1.0.0) unstable; urgency=medium\n\n"
            "  * First release.\n\n"
            " -- Dev <dev@example.org>  Sat, 01 Jan 2000 00:00:00 +0000\n");
}

TEST(DebianChangelog, HeadingsOfAnotherFormFailTheBuild) {
  // Each error is only a fragment of the message, enough to tell which rule refused the text. A
  // missing date and a date in another order break the same rule.
  const struct {
    const char* markdown;
    const char* error;
  } cases[] = {
      {"## 1.1.0\n- A change.\n", "is \"## X.Y.Z (YYYY-MM-DD)\""},
      {"## 1.1.0 (18.12.2026)\n- A change.\n", "is \"## X.Y.Z (YYYY-MM-DD)\""},
      {"## 1.1.0 (2026-12-18)\n- A.\n## Unreleased\n- B.\n", "must be the first heading"},
      {"## 1.1.0 (2026-12-18)\n\n## 1.0.0 (2026-12-01)\n- A.\n", "lists no change"},
      {"- A change.\n## 1.1.0 (2026-12-18)\n- B.\n", "a change before the first heading"},
      {"## 1.1.0 (2026-12-18)\nA line of prose.\n", "neither a heading nor a change"},
      {"# Changelog\n", "no release heading"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markdown);
    const testing::ChildResult run = convert(c.markdown);
    // Any non-zero code will do; the message below shows that the script stopped for the expected
    // reason and not, say, because awk could not find it.
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST(DebianChangelog, TheProjectsChangelogConvertsWithinEightyColumns) {
  const testing::ChildResult run = convert(testing::readFile(kSource + "/CHANGELOG.md"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  size_t entries = 0;
  for (const std::string_view line : splitLines(run.out)) {
    // Columns are characters: a UTF-8 continuation byte starts none.
    size_t columns = 0;
    // For example, a two-byte letter C3 A4 counts once: C3 masks to C0, A4 to 80.
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << line;
    // rfind with position 0 can match only at the start of the line, so this counts entry headers.
    if (line.rfind("sortilex (", 0) == 0) ++entries;
  }
  // Without this, empty output would pass, as the loop would have nothing to check.
  EXPECT_GE(entries, 2u);
}

}  // namespace
}  // namespace sortilex
