// SPDX-License-Identifier: GPL-3.0-or-later
// Each request of the interaction interface shown in its window.
#include "gui/GuiInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "gui/ClipboardText.h"
#include "gui/DecryptKeyDialog.h"
#include "gui/EditorPageWidget.h"
#include "gui/KeySelectionDialog.h"
#include "gui/PasswordDialog.h"
#include "gui/ProgressDialogs.h"
#include "gui/QtText.h"

namespace tamrel::gui {

namespace {

// Holds the icon and the window title that a message box takes from the kind of message. The title
// is a plain literal that Message turns into text with fromLatin1.
struct MessageLook {
  QMessageBox::Icon icon;
  const char* title;
};

// Each of the four message kinds maps to its own icon and title. A value outside them falls
// through the switch and gives a box with no icon and an empty title.
MessageLook LookOf(app::MessageKind kind) {
  switch (kind) {
    case app::MessageKind::Error:
      return {QMessageBox::Critical, "Error"};
    case app::MessageKind::Warning:
      return {QMessageBox::Warning, "Warning"};
    case app::MessageKind::Information:
      return {QMessageBox::Information, "Information"};
    case app::MessageKind::Confirmation:
      return {QMessageBox::Question, "Confirm"};
  }
  return {QMessageBox::NoIcon, ""};
}

// Each interface button maps to its own standard button, so a clicked standard button leads back
// to the request's button. All becomes YesToAll, whose label Message replaces. A value outside the
// five falls back to Ok.
QMessageBox::StandardButton ToStandard(app::Button button) {
  switch (button) {
    case app::Button::Ok:
      return QMessageBox::Ok;
    case app::Button::Cancel:
      return QMessageBox::Cancel;
    case app::Button::Yes:
      return QMessageBox::Yes;
    case app::Button::No:
      return QMessageBox::No;
    case app::Button::All:
      return QMessageBox::YesToAll;
  }
  return QMessageBox::Ok;
}

// The directory, or its nearest existing parent; the working directory for none.
QString NearestDirectory(const std::string& directory) {
  // A relative path is resolved against the working directory, and an empty one gives the working
  // directory itself. cleanPath drops "." and ".." parts. For example, "/tmp/gone/deeper", with
  // only /tmp existing, climbs to "/tmp/gone" and then stops at "/tmp".
  QString path = QDir::cleanPath(QDir::current().absoluteFilePath(PathToQt(directory)));
  while (!QFileInfo(path).isDir()) {
    const QString parent = QFileInfo(path).absolutePath();
    // At a root, absolutePath returns the path unchanged. Stopping there ends the loop even when
    // no existing directory is found.
    if (parent == path) break;
    path = parent;
  }
  return path;
}

// Enter gives the first button, except where that would replace or delete the user's data:
// there it keeps them.
app::Button DefaultAnswer(app::MessageId id, const std::vector<app::Button>& buttons) {
  // Precondition: buttons is not empty. Message passes {Ok} where the request names none.
  app::Button safe = buttons.front();
  if (id == app::MessageId::OverwriteQuestion) safe = app::Button::No;
  if (id == app::MessageId::DeleteKeysQuestion) safe = app::Button::Cancel;
  // The safe answer counts only when the box offers it. For example, an overwrite question
  // offering Yes and Cancel but no No falls back to Yes, the first button.
  return std::find(buttons.begin(), buttons.end(), safe) != buttons.end() ? safe : buttons.front();
}

}  // namespace

QWidget* GuiInteraction::DialogParent() const {
  // A window whose parent is disabled cannot be used: during long work the main window is.
  return m_mainWindow && m_mainWindow->isEnabled() ? m_mainWindow.data() : nullptr;
}

app::Button GuiInteraction::Message(const app::MessageRequest& request) {
  const MessageLook look = LookOf(request.kind);
  // The box starts with no buttons, so it shows only the request's buttons, in the request's
  // order.
  QMessageBox box(look.icon, QString::fromLatin1(look.title), MessageText(request.text), QMessageBox::NoButton,
                  DialogParent());
  // A request without buttons still gets an OK, so DefaultAnswer and the fallback below never see
  // an empty list.
  const std::vector<app::Button> buttons = request.buttons.empty() ? std::vector{app::Button::Ok} : request.buttons;
  for (app::Button b : buttons) {
    QPushButton* pushButton = box.addButton(ToStandard(b));
    // YesToAll is relabelled "&All", with A as its keyboard accelerator.
    if (b == app::Button::All) pushButton->setText(QStringLiteral("&All"));
  }
  box.setDefaultButton(ToStandard(DefaultAnswer(request.id, buttons)));
  const bool hasCancel = std::find(buttons.begin(), buttons.end(), app::Button::Cancel) != buttons.end();
  // Esc is bound to Cancel only when the request offers Cancel.
  if (hasCancel) box.setEscapeButton(ToStandard(app::Button::Cancel));
  box.exec();
  // The observer runs after exec returns, so it hears of each message only once the box is closed,
  // whatever the answer.
  if (m_messageObserver) m_messageObserver(request);
  for (app::Button b : buttons)
    if (box.clickedButton() == box.button(ToStandard(b))) return b;
  // Closed without a button (Esc on a box without Cancel): the safe answer.
  return hasCancel ? app::Button::Cancel : buttons.back();
}

// The parts are read in pairs. For example, "Boxes|*.tmr|All|*.*|" splits into five parts and
// gives "Boxes (*.tmr *.TMR)" and "All (*)". A trailing part without a partner is dropped by the i
// + 1 bound.
QStringList GuiInteraction::NameFilters(const std::string& filter) {
  QStringList filters;
  const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // A pair whose description is empty is skipped.
    if (parts[i].isEmpty()) continue;
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (patterns == QStringList{QStringLiteral("*.*")}) patterns = QStringList{QStringLiteral("*")};
    // Names from old systems come in capitals (BOX.TMR); file names here are case-sensitive.
    for (const QString& pattern : QStringList(patterns))
      if (pattern.toUpper() != pattern) patterns << pattern.toUpper();
    // The description keeps its own "(*.ext)"; the patterns follow for the dialog to read.
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

QStringList GuiInteraction::DialogFilters(const std::string& filter) {
  QStringList filters = NameFilters(filter);
  const auto any = [&filters](const QString& pattern) {
    return std::any_of(filters.begin(), filters.end(), [&pattern](const QString& f) { return f.contains(pattern); });
  };
  const auto allFiles = [](const QString& f) { return f.endsWith(QLatin1String("(*)")); };
  // allFilesAt is the first filter ending in "(*)", or end when there is none. Armor text goes
  // just before it, and All files is appended only when none exists.
  auto allFilesAt = std::find_if(filters.begin(), filters.end(), allFiles);
  // Key rings are binary: armored text has no place in their dialogs.
  if (!any(QStringLiteral("*.tpk")) && !any(QStringLiteral("*.asc")))
    allFilesAt = filters.insert(allFilesAt, QStringLiteral("Armor text (*.asc *.txt *.ASC *.TXT)")) + 1;
  if (allFilesAt == filters.end()) filters << QStringLiteral("All files (*)");
  return filters;
}

app::FileDialogReply GuiInteraction::ChooseFile(const app::FileDialogRequest& request) {
  const bool save = request.mode == app::FileDialogRequest::Mode::Save;
  QFileDialog dialog(DialogParent(), ToQt(request.title));
  // The dialog shows only the descriptions, not the pattern lists that NameFilters appended.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Qt's overwrite confirmation stays on only when the request asks for it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptOverwrite);
  const QStringList filters = DialogFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(request.defaultExtension));
  dialog.setDirectory(NearestDirectory(request.initialDirectory));
  if (!request.presetName.empty()) dialog.selectFile(PathToQt(request.presetName));

  app::FileDialogReply reply;
  // Cancel or an empty selection leaves reply.path empty. reply.directory is filled either way
  // with the folder the dialog last showed.
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  reply.directory = PathFromQt(dialog.directory().absolutePath());
  if (chosen) reply.path = PathFromQt(QFileInfo(dialog.selectedFiles().front()).absoluteFilePath());
  return reply;
}

std::unique_ptr<app::BigNumProgressWindow> GuiInteraction::ShowBigNumProgress(const std::string& caption,
                                                                              const std::string& detail) {
  // Precondition: SetDialogs has supplied the progress dialog, since it is dereferenced without a
  // check. The returned window works on that one dialog created at startup.
  return std::make_unique<BigNumProgress>(*m_dialogs.bigNumProgress, m_mainWindow, caption, detail);
}

std::unique_ptr<app::ByteProgressWindow> GuiInteraction::ShowByteProgress(const std::string& caption) {
  return std::make_unique<ByteProgress>(*m_dialogs.byteProgress, m_mainWindow, caption);
}

// editorPage may be null, and then these two calls do nothing.
void GuiInteraction::EditorChanged() {
  if (m_dialogs.editorPage) m_dialogs.editorPage->EditorChanged();
}

void GuiInteraction::SetEditorFileName(const std::string& name) {
  if (m_dialogs.editorPage) m_dialogs.editorPage->SetFileName(name);
}

std::optional<std::string> GuiInteraction::ClipboardText() { return ClipboardBytes(); }

bool GuiInteraction::SetClipboardText(const std::string& text) { return PlaceOnClipboard(text); }

// A nested event loop keeps windows repainting and reacting during the pause. exec returns when
// the single-shot timer calls quit on the loop.
void GuiInteraction::Pause(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// The three dialog pointers are used unchecked, so SetDialogs must run before any of these
// requests.
std::optional<crypto::SecretString> GuiInteraction::AskPassword(const container::PasswordRequest& request) {
  return m_dialogs.passwordDialog->Ask(request);
}

bool GuiInteraction::RunDecryptKeyDialog(container::DecryptKeyRequest& request) {
  return m_dialogs.decryptKeyDialog->Run(request);
}

container::DestinationReply GuiInteraction::ChooseDestination(const std::string& directory) {
  // The system's folder chooser: new folders, typed paths. The process's working directory
  // stays where it is; the choice travels as a value.
  QFileDialog dialog(DialogParent(), QStringLiteral("Select Destination Directory"));
  dialog.setObjectName(QStringLiteral("DestDirForm"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDirectory(NearestDirectory(directory));
  container::DestinationReply reply;
  // ok is false on cancel. reply.directory then still holds the folder the dialog was showing.
  reply.ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  const QString chosen = reply.ok ? dialog.selectedFiles().front() : dialog.directory().absolutePath();
  reply.directory = PathFromQt(QDir(chosen).absolutePath());
  return reply;
}

void GuiInteraction::RunKeySelectionDialog(keys::KeySelectionRequest& request) {
  m_dialogs.keySelectionDialog->Run(request);
}

}  // namespace tamrel::gui
