// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QCursor>

namespace sortilex {

// The Generate command pushes the one busy pointer for its whole run; the windows it opens only
// switch that pointer's shape, so the push and the pop stay balanced whatever path ends it.

/// Shows the ordinary pointer while a window inside a command waits for the user.
inline void showDefaultPointer() {
  if (QApplication::overrideCursor()) QApplication::changeOverrideCursor(Qt::ArrowCursor);
}

/// Shows the busy pointer again once the user has answered.
inline void showBusyPointer() {
  if (QApplication::overrideCursor()) QApplication::changeOverrideCursor(Qt::WaitCursor);
}

/// Pushes the busy pointer for a scope and pops it on every way out.
class BusyPointerScope {
 public:
  BusyPointerScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointerScope() { QApplication::restoreOverrideCursor(); }
  BusyPointerScope(const BusyPointerScope&) = delete;
  BusyPointerScope& operator=(const BusyPointerScope&) = delete;
};

}  // namespace sortilex
