// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
// Leaks inside the font and graphics libraries that Qt loads are not ours; this also holds when
// test discovery runs the binary without the test environment.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libfreetype\nleak:libglib\nleak:libdbus\n"
         "leak:libQt6Core\nleak:libQt6Gui\nleak:libQt6Widgets\n";
}
#endif

int main(int argc, char** argv) {
  // Discovery runs this binary at build time too, so the platform is set here as well.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
