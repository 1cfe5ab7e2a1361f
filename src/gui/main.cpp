// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt: the desktop program. One running copy; a later start brings it to the front and
// hands it its file.
#include <QApplication>
#include <filesystem>
#include <optional>

#include "app/ProcessHardening.h"
#include "app/Settings.h"
#include "gui/MainWindow.h"
#include "gui/ProgramIcon.h"
#include "gui/SingleInstance.h"

int main(int argc, char** argv) {
  tamrel::app::ForbidCoreDumps();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(tamrel::gui::kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("t3decrypt"));
  QApplication::setWindowIcon(tamrel::gui::ProgramIcon());

  tamrel::gui::LaunchOptions options;
  options.settingsFile = tamrel::app::DefaultSettingsPath();
  bool optionsEnded = false;
  const QStringList arguments = QApplication::arguments().mid(1);
  for (const QString& argument : arguments) {
    if (!optionsEnded && argument == QLatin1String("--"))
      optionsEnded = true;
    else if (!optionsEnded && argument == QLatin1String("--minimized"))
      options.launchState = tamrel::gui::LaunchState::Minimized;
    else if (!optionsEnded && argument == QLatin1String("--maximized"))
      options.launchState = tamrel::gui::LaunchState::Maximized;
    else
      options.arguments << argument;
  }

  // A file given to a later start opens in the running copy, named by a full path since the
  // running copy has a working directory of its own.
  std::optional<std::filesystem::path> file;
  if (!options.arguments.isEmpty()) file = tamrel::gui::MainWindow::LongPathName(options.arguments.front());
  tamrel::gui::SingleInstance instance(tamrel::gui::SingleInstance::KeyFor(options.settingsFile));
  if (!instance.Claim(file)) return 0;

  tamrel::gui::MainWindow window(options);
  window.CreateDialogs();
  QObject::connect(&instance, &tamrel::gui::SingleInstance::Activated, &window, &tamrel::gui::MainWindow::BringToFront);
  QObject::connect(&instance, &tamrel::gui::SingleInstance::OpenRequested, &window,
                   &tamrel::gui::MainWindow::OpenFromAnotherStart);
  window.show();
  return QApplication::exec();
}
