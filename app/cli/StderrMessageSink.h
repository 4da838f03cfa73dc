// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "engine/MessageSink.h"

namespace sortilex {

/// Shows each message as its text on a stream (standard error), one message per line; the
/// CR LF inside a multi-line message becomes the stream's own line end. An error report about
/// a file is preceded by the line "PROGRAM: FILE: reason", as command-line tools name what
/// failed: the file is the one the description names (a write error), else the one given for
/// the error's source (a reader's errors).
class StderrMessageSink : public MessageSink {
 public:
  explicit StderrMessageSink(std::ostream& out, std::string program = "sortilex-cli")
      : m_out(out), m_program(std::move(program)) {}
  void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;

  /// The file that errors raised by source concern, when their description names none.
  void setFileOfSource(const std::string& source, const std::string& file) {
    m_fileOfSource[source] = file;
  }

 private:
  std::string fileErrorLine(const std::string& text) const;

  std::ostream& m_out;
  std::string m_program;
  std::map<std::string, std::string> m_fileOfSource;
};

}  // namespace sortilex
