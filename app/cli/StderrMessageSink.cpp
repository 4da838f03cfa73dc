#include "app/cli/StderrMessageSink.h"

namespace sortilex {

void StderrMessageSink::showMessage(const std::string& text, const std::string&, MessageIcon) {
  std::string line;
  line.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i];
  }
  line += '\n';
  m_out << line << std::flush;
}

}  // namespace sortilex
