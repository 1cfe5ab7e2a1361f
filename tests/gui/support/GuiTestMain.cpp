// SPDX-License-Identifier: GPL-3.0-or-later
// The GUI tests' entry: one QApplication for all tests, on the offscreen platform unless the
// caller chose another.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/ModalDriver.h"

namespace {

// The offscreen platform warns about every window feature it lacks; nothing to learn there.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  qt_message_output(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qInstallMessageHandler(QuietMessages);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  tamrel::guitest::UnansweredWindowWatchdog watchdog;
  return RUN_ALL_TESTS();
}
