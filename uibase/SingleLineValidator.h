// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QValidator>

namespace sortilex {

/// Keeps a single-line box single-line: a pasted line break (CR LF, LF or a lone CR) becomes one
/// space. A line break inside a group name or a block size text would otherwise split that
/// value over two lines of a settings file and of a listing.
class SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& pos) const override {
    if (!input.contains(u'\r') && !input.contains(u'\n')) return Acceptable;
    QString joined;
    joined.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
      const QChar c = input[i];
      if (c == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n') {
        if (i < pos) --newPos;  // the pair becomes one character
        continue;
      }
      joined += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
    }
    input = joined;
    pos = newPos;
    return Acceptable;
  }

  /// Installs a validator owned by the box.
  static void install(QLineEdit* box) { box->setValidator(new SingleLineValidator(box)); }
};

}  // namespace sortilex
