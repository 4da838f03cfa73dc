// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/ChildProcess.h"

namespace sortilex {
namespace {

#ifdef SORTILEX_GUI_PATH
// Starts the graphical program with one option that only prints, and expects the text on standard
// output, exit code 0 and an empty standard error. The variables are removed from the test process
// itself and stay removed afterwards. The test exists only in builds that define
// SORTILEX_GUI_PATH.
TEST(GuiCommandLine, HelpAndVersionAnswerWithoutADisplay) {
  // The child inherits this environment: no display of any kind, and no platform chosen.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
  const struct {
    const char* arg;
    const char* start;
  } cases[] = {{"--help", "Usage: sortilex [SETTINGS.stg]\n"},
               {"-h", "Usage: sortilex [SETTINGS.stg]\n"},
               {"--version", "sortilex " SORTILEX_VERSION "\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const testing::ChildResult run =
        testing::runChild(SORTILEX_GUI_PATH, {c.arg}, std::chrono::seconds(30));
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Only the beginning has to match; the help may go on.
    EXPECT_EQ(run.out.rfind(c.start, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}
#endif

}  // namespace
}  // namespace sortilex
