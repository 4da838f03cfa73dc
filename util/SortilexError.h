// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace sortilex {

/// Error numbers of the familiar runtime-error table, shown in the error report.
enum ErrorNumber : int {
  kErrOverflow = 6,
  kErrSubscriptOutOfRange = 9,
  kErrTypeMismatch = 13,
  kErrFileNotFound = 53,
  kErrInputPastEndOfFile = 62,
  kErrPathFileAccess = 75,
  kErrInvalidPropertyValue = 380,
  /// Our own: a generation abandoned by a safety limit (the runs test's backstop).
  kErrGenerationAbandoned = 1001,
};

/// The one error type raised inside a command; the command catches it at its boundary and
/// shows the three-line error report.
class SortilexError : public std::runtime_error {
 public:
  SortilexError(std::string description, int number, std::string source)
      : std::runtime_error(description),
        m_description(std::move(description)),
        m_number(number),
        m_source(std::move(source)) {}

  const std::string& description() const { return m_description; }
  int number() const { return m_number; }
  const std::string& source() const { return m_source; }

 private:
  std::string m_description;
  int m_number;
  std::string m_source;
};

/// Factories for the errors of the table, with their standard descriptions.
SortilexError overflowError(const std::string& source);
SortilexError subscriptError(const std::string& source);
SortilexError fileNotFoundError(const std::string& source);
SortilexError inputPastEndError(const std::string& source);
SortilexError fileAccessError(const std::string& source, const std::string& detail = {});
SortilexError invalidPropertyValueError(const std::string& source);

/// The error report text: "Error Description: ", "Error Number: ", "Error Source: " joined by CR
/// LF.
std::string errorReportText(const SortilexError& error);

}  // namespace sortilex
