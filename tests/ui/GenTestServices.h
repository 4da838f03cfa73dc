#pragma once

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Clock.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "tests/ui/UiFakes.h"
#include "uibase/PlatformServices.h"

namespace sortilex::testing {

/// Fakes for every platform service, a fixed-clock random stream and a scratch data folder
/// that is removed afterwards.
struct GenTestServices {
  GenTestServices() {
    folder = std::filesystem::temp_directory_path() /
             ("sortilex-gen-" + std::to_string(QApplication::applicationPid()) + "-" +
              std::to_string(counter()++));
    std::filesystem::create_directories(folder);
    services.folders.programFolder = folder.string();
    services.folders.dataFolder = folder.string();
    services.folders.helpPagePath = (folder / "randomization.htm").string();
    writeFile(services.folders.helpPagePath, "<html>help</html>");
  }
  ~GenTestServices() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string path(const std::string& name) const { return (folder / name).string(); }

  static void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  FakeMessages messages;
  FakeFileDialogs fileDialogs;
  FakeShell shell;
  FakeClipboard clipboard;
  FakeSysInfo sysInfo;
  FixedClock clock{1234.5f};
  RandomSource random{clock};
  PlatformServices services{messages, fileDialogs, shell, clipboard, sysInfo, random, {}};
  std::filesystem::path folder;

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
};

}  // namespace sortilex::testing
