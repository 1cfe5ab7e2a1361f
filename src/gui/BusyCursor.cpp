// SPDX-License-Identifier: GPL-3.0-or-later
// The program's wait cursor.
#include "gui/BusyCursor.h"

#include <QApplication>

namespace tamrel::gui {

void ShowBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace tamrel::gui
