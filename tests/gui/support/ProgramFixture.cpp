// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the main window fixture.
#include "support/ProgramFixture.h"

#include <QFileDialog>
#include <QLabel>

#include "forge/ContainerForge.h"

namespace tamrel::guitest {

std::string ProgramFixture::Text(const char* labelName) {
  // Find goes through Child, which already fails the test when the label is missing. An empty
  // string is then returned so the caller can go on.
  auto* label = Find<QLabel>(labelName);
  return label ? label->text().toStdString() : std::string();
}

// Unlike ProgramFixture::Press, this does not check that the button is enabled, and a missing
// button is a non-fatal failure.
void PressIn(QWidget& dialog, const char* name) {
  auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
  if (!button) {
    ADD_FAILURE() << "no button " << name << " in " << dialog.objectName().toStdString();
    return;
  }
  button->click();
}

void TypeIn(QWidget& dialog, const char* name, const QString& text) {
  auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
  if (!edit) {
    ADD_FAILURE() << "no line edit " << name;
    return;
  }
  // The line edit is focused and cleared first, then given real key clicks, so the typed text
  // replaces the old text and the edit's signals fire as they would for a user.
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, text);
}

void ChooseFileNext(const std::filesystem::path& file) {
  WhenShown<QFileDialog>(
      [file](QFileDialog& dialog) {
        // The directory is set first so that the bare file name selected next is taken from that
        // folder.
        dialog.setDirectory(QString::fromStdString(file.parent_path().string()));
        dialog.selectFile(QString::fromStdString(file.filename().string()));
        static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept checks the choice
      },
      "file dialog for " + file.string());
}

std::filesystem::path WriteSmallContainer(const std::filesystem::path& path, std::size_t count) {
  forge::ContainerOptions options;
  options.formatCode = 7;
  options.password = "secret";
  forge::ForgeFile file;
  file.longName = "a.txt";
  file.content = {'a'};
  // Holds count copies of the same one-byte file; a count of 0 gives a container with no files.
  options.files.assign(count, file);
  // Does nothing when the folder already exists.
  std::filesystem::create_directories(path.parent_path());
  forge::WriteBinaryFile(path, forge::ForgeContainer(options));
  return path;
}

}  // namespace tamrel::guitest
