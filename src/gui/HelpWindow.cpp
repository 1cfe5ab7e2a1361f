// SPDX-License-Identifier: GPL-3.0-or-later
// The manual window and the About box.
#include "gui/HelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "gui/Icons.h"

namespace tamrel::gui {

namespace {

// UseBundledResources must run first so that ":/manual.md" resolves. An unreadable resource gives
// an empty text, and the window then opens blank instead of failing.
QString ManualText() {
  UseBundledResources();
  QFile file(QStringLiteral(":/manual.md"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

void ShowManual(QWidget* mainWindow) {
  // The window is looked up by object name among the main window's children, so a second call
  // raises the one already open. Without a main window, each call builds a new one.
  auto* window = mainWindow ? mainWindow->findChild<QDialog*>(QStringLiteral("ManualWindow")) : nullptr;
  if (!window) {
    window = new QDialog(mainWindow, Qt::Window);
    // The window is deleted once closed, so the next call finds no child and builds it afresh.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("ManualWindow"));
    window->setWindowTitle(QStringLiteral("T3Decrypt Manual"));
    auto* text = new QTextBrowser(window);
    text->setObjectName(QStringLiteral("ManualText"));
    text->setAccessibleName(QStringLiteral("Manual"));
    text->setOpenExternalLinks(true);
    text->setMarkdown(ManualText());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    const QFontMetrics metrics(text->font());
    // The size is about 90 average characters wide and 36 lines tall in the browser's font, so it
    // follows the font.
    window->resize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 36);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

void ShowAbout(QWidget* mainWindow) {
  QMessageBox box(mainWindow);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.setWindowTitle(QStringLiteral("About T3Decrypt"));
  // The application icon is drawn at twice the style's message-box icon size.
  const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  box.setIconPixmap(QApplication::windowIcon().pixmap(iconSize * 2));
  box.setTextFormat(Qt::RichText);
  // TAMREL_VERSION must be a string literal defined at build time, since QStringLiteral takes it
  // as one.
  box.setText(QStringLiteral("<b>Tamrel 3 Decryption Module</b><br>Version %1").arg(QStringLiteral(TAMREL_VERSION)));
  box.setInformativeText(QStringLiteral(
      "Opens and decrypts TMR files, manages key rings of public keys and verifies signatures. "
      "It never encrypts, creates keys or signs.<br><br>"
      "License: GPL-3.0-or-later. This program is free software: you can redistribute it and/or modify it "
      "under the terms of the GNU General Public License as published by the Free Software Foundation, "
      "either version 3 of the License, or (at your option) any later version. It comes with ABSOLUTELY NO "
      "WARRANTY."));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace tamrel::gui
