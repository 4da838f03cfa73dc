// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <clocale>
#include <string>

namespace sortilex::testing {

/// Sets the C library's locale for a scope, as the desktop program does from the user's
/// environment when it starts (Qt calls setlocale(LC_ALL, "")), and puts the old one back.
class ScopedCLocale {
 public:
  explicit ScopedCLocale(const char* name) : m_old(std::setlocale(LC_ALL, nullptr)) {
    m_set = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedCLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

  /// False when the locale is not installed (scripts/install-deps generates de_DE.UTF-8).
  bool set() const { return m_set; }

 private:
  std::string m_old;
  bool m_set = false;
};

}  // namespace sortilex::testing
