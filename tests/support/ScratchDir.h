// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace sortilex::testing {

/// A fixture with a fresh private folder (mkdtemp) for the test's files, removed afterwards.
class ScratchDir : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sortilex-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir;
};

}  // namespace sortilex::testing
