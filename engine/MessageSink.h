// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "engine/RandomizationSettings.h"
#include "util/SortilexError.h"

namespace sortilex {

enum class MessageIcon { None, Exclamation };

/// Where the core's messages go: a message box in the desktop program, standard error in the
/// command-line tool, a recording fake in tests.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  /// Shows a message with an OK button only.
  virtual void showMessage(const std::string& text, const std::string& caption = kProgramTitle,
                           MessageIcon icon = MessageIcon::None) = 0;
  /// The three-line error report in a plain message.
  void showErrorReport(const SortilexError& error) { showMessage(errorReportText(error)); }
};

}  // namespace sortilex
