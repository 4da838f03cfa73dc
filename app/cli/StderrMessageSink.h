#pragma once

#include <ostream>
#include <string>

#include "engine/MessageSink.h"

namespace sortilex {

/// Shows each message as its text on a stream (standard error), one message per line; the
/// CR LF inside a multi-line message becomes the stream's own line end.
class StderrMessageSink : public MessageSink {
 public:
  explicit StderrMessageSink(std::ostream& out) : m_out(out) {}
  void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;

 private:
  std::ostream& m_out;
};

}  // namespace sortilex
