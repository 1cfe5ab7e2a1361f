// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture that starts the real main window with its own settings file in a fresh directory,
// and small helpers to press its buttons and answer its dialogs.
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

#include <gtest/gtest.h>

#include "gui/EditorPageWidget.h"
#include "gui/MainWindow.h"
#include "gui/RowTable.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

namespace tamrel::guitest {

struct ProgramFixture : ::testing::Test {
  test::CurrentDirGuard cwd;
  test::TempDir dir;
  std::filesystem::path settingsFile = dir / "tamrel.ini";
  std::unique_ptr<gui::MainWindow> form;

  // Creates the main window and its dialogs and shows it; the first activation follows.
  void Start(QStringList arguments = {}, gui::LaunchState state = gui::LaunchState::Normal) {
    form = std::make_unique<gui::MainWindow>(gui::LaunchOptions{settingsFile, std::move(arguments), state});
    form->CreateDialogs();
    form->show();
    QApplication::processEvents();
  }

  void TearDown() override {
    if (!form) return;
    form->EditorText().SetModified(false);
    form->close();
    form.reset();
  }

  // Presses the button with this object name somewhere in the main window.
  void Press(const char* name) {
    auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
  }

  template <class T>
  T* Find(const char* name) {
    return Child<T>(*form, name);
  }

  std::string Text(const char* labelName);

  // The rows of a page's table, and their classic display lines in the order shown.
  int Rows(const char* tableName) { return Find<gui::RowTable>(tableName)->model()->rowCount(); }
  QStringList Lines(const char* tableName) { return Find<gui::RowTable>(tableName)->ShownLines(); }
  // Selects these rows as the user would (by their place in the table).
  void SelectRows(const char* tableName, std::initializer_list<int> rows) {
    auto* table = Find<gui::RowTable>(tableName);
    table->clearSelection();
    for (int row : rows)
      table->selectionModel()->select(table->model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
};

// Presses a button of a dialog by object name.
void PressIn(QWidget& dialog, const char* name);
// Types text into a line edit of a dialog, replacing what it held.
void TypeIn(QWidget& dialog, const char* name, const QString& text);
// Answers the next file dialog with this file (open or save).
void ChooseFileNext(const std::filesystem::path& file);
// Writes a small container at path (its folder made as needed): `count` one-byte files
// named a.txt under the password "secret".
std::filesystem::path WriteSmallContainer(const std::filesystem::path& path, std::size_t count);

}  // namespace tamrel::guitest
