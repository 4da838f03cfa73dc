// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/StderrMessageSink.h"

#include <regex>

namespace sortilex {

namespace {

/// The error report's three lines, as errorReportText writes them.
const std::regex kErrorReport(
    "Error Description: (.*)\r\nError Number: ([0-9]+)\r\nError Source: (.*)");
/// A write's access error names its file: "Path/File access error (PATH: reason)".
const std::regex kAccessErrorWithPath(R"(Path/File access error \((.+): ([^:()]+)\))");

}  // namespace

std::string StderrMessageSink::fileErrorLine(const std::string& text) const {
  std::smatch report;
  if (!std::regex_match(text, report, kErrorReport)) return {};
  const std::string description = report[1];
  std::smatch access;
  if (report[2] == "75" && std::regex_match(description, access, kAccessErrorWithPath)) {
    return m_program + ": " + access[1].str() + ": " + access[2].str() + "\n";
  }
  const auto file = m_fileOfSource.find(report[3]);
  if (file == m_fileOfSource.end()) return {};
  return m_program + ": " + file->second + ": " + description + "\n";
}

void StderrMessageSink::showMessage(const std::string& text, const std::string&, MessageIcon) {
  std::string line = fileErrorLine(text);
  line.reserve(line.size() + text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i];
  }
  line += '\n';
  m_out << line << std::flush;
}

}  // namespace sortilex
