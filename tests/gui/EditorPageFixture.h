// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page alone in a window, with a scripted user: what the editor tests share.
#pragma once

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <deque>
#include <filesystem>
#include <functional>
#include "gui/ClipboardText.h"
#include "gui/EditorPageWidget.h"
#include "support/ModalDriver.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

namespace tamrel::guitest {

// Answers message boxes and file dialogs from queues and forwards the editor notifications
// to the page, as the program's own interaction layer does.
// The strict scripted user, with the page's own editor notifications and the real clipboard.
class PageInteraction : public test::ScriptedInteraction {
 public:
  gui::EditorPageWidget* page = nullptr;

  void EditorChanged() override { page->EditorChanged(); }
  void SetEditorFileName(const std::string& name) override { page->SetFileName(name); }
  std::optional<std::string> ClipboardText() override { return gui::ClipboardBytes(); }
  bool SetClipboardText(const std::string& text) override { return gui::PlaceOnClipboard(text); }
};

struct EditorPageTest : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  PageInteraction ui;
  app::TextBuffer editorText;
  QWidget window;
  gui::EditorPageWidget* page;
  QTextEdit* view;

  EditorPageTest() {
    settings.LastDir = dir.path().string();
    page = new gui::EditorPageWidget(settings, ui, editorText, &window);
    ui.page = page;
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(700, 420);
    window.move(60, 40);
    window.show();
    view = page->Editor();
    view->setFocus();
    QApplication::processEvents();
  }
  ~EditorPageTest() override { page->Menu()->hide(); }

  std::string Panel(const char* name) { return Child<QLabel>(window, name)->text().toStdString(); }
  bool Enabled(const char* name) {
    if (auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name))) return button->isEnabled();
    return Child<QAction>(window, name)->isEnabled();
  }
  void Show(const std::string& text) {
    editorText.SetText(text);
    page->EditorChanged();
  }
};

// The view's text as the buffer must hold it: each line without its trailing blanks and tabs.
inline std::string TrimmedView(const QTextEdit& view) {
  std::string text;
  for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
    std::string line = block.text().toStdString();
    line.erase(line.find_last_not_of(" \t") + 1);
    if (block != view.document()->begin()) text += "\n";
    text += line;
  }
  return text;
}

inline void Place(QTextEdit* view, int position, int anchor = -1) {
  QTextCursor cursor = view->textCursor();
  cursor.setPosition(anchor < 0 ? position : anchor);
  if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
  view->setTextCursor(cursor);
}

inline void Key(QTextEdit* view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(view, key, modifiers);
}

// Answers the next print dialog as a user who picks "Print to File (PDF)" and types the file's
// name; `printers` (when given) receives the printers the dialog offered.
inline void PrintToPdfNext(const std::filesystem::path& pdf, QStringList* printers = nullptr) {
  WhenShown<QPrintDialog>(
      [pdf, printers](QPrintDialog& dialog) {
        auto* choices = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!choices || !file) {
          ADD_FAILURE() << "the print dialog has no printer list or file name";
          dialog.reject();
          return;
        }
        if (printers) {
          printers->clear();
          for (int i = 0; i < choices->count(); ++i) *printers << choices->itemText(i);
        }
        choices->setCurrentIndex(choices->findText(QStringLiteral("Print to File (PDF)")));
        file->setText(QString::fromStdString(pdf.string()));
        dialog.accept();
      },
      "print dialog");
}

}  // namespace tamrel::guitest
