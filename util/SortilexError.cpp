// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/SortilexError.h"

namespace sortilex {

// Builds error values that pair a description with its number, and renders such a value as report
// text. The factories return the error without throwing it, so raising it is up to the caller.
SortilexError overflowError(const std::string& source) {
  return {"Overflow", kErrOverflow, source};
}

SortilexError subscriptError(const std::string& source) {
  return {"Subscript out of range", kErrSubscriptOutOfRange, source};
}

SortilexError fileNotFoundError(const std::string& source) {
  return {"File not found", kErrFileNotFound, source};
}

SortilexError inputPastEndError(const std::string& source) {
  return {"Input past end of file", kErrInputPastEndOfFile, source};
}

// The detail changes only the description: "disk full" gives "Path/File access error (disk full)",
// still with number 75.
SortilexError fileAccessError(const std::string& source, const std::string& detail) {
  std::string text = "Path/File access error";
  if (!detail.empty()) text += " (" + detail + ")";
  return {text, kErrPathFileAccess, source};
}

SortilexError invalidPropertyValueError(const std::string& source) {
  return {"Invalid property value", kErrInvalidPropertyValue, source};
}

std::string errorReportText(const SortilexError& error) {
  // No line break follows the source.
  return "Error Description: " + error.description() +
         "\r\nError Number: " + std::to_string(error.number()) +
         "\r\nError Source: " + error.source();
}

}  // namespace sortilex
