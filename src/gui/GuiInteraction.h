// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer's side of the interaction interface: message boxes, file dialogs, the
// clipboard, the two progress windows and the program's dialogs, each request shown in its
// Qt window. The flows of the core ask through this object and never see a widget.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Interaction.h"
#include "container/ContainerDialogs.h"
#include "keys/KeyRingDialogs.h"

namespace tamrel::gui {

class BigNumProgressDialog;
class ByteProgressDialog;
class PasswordDialog;
class DecryptKeyDialog;
class KeySelectionDialog;
class EditorPageWidget;

// The windows the requests are shown in; all are created once and live as long as the program.
struct GuiDialogs {
  BigNumProgressDialog* bigNumProgress = nullptr;
  ByteProgressDialog* byteProgress = nullptr;
  PasswordDialog* passwordDialog = nullptr;
  DecryptKeyDialog* decryptKeyDialog = nullptr;
  KeySelectionDialog* keySelectionDialog = nullptr;
  EditorPageWidget* editorPage = nullptr;
};

class GuiInteraction : public app::Interaction, public container::ContainerDialogs, public keys::KeyDialogs {
 public:
  explicit GuiInteraction(QWidget* mainWindow) : m_mainWindow(mainWindow) {}

  void SetDialogs(const GuiDialogs& dialogs) { m_dialogs = dialogs; }
  // Told every message shown, after the user has answered it.
  void SetMessageObserver(std::function<void(const app::MessageRequest&)> observer) {
    m_messageObserver = std::move(observer);
  }

  app::Button Message(const app::MessageRequest& request) override;
  app::FileDialogReply ChooseFile(const app::FileDialogRequest& request) override;
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string& caption,
                                                                const std::string& detail) override;
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string& caption) override;
  void EditorChanged() override;
  void SetEditorFileName(const std::string& name) override;
  std::optional<std::string> ClipboardText() override;
  bool SetClipboardText(const std::string& text) override;
  void Pause(int milliseconds) override;

  std::optional<crypto::SecretString> AskPassword(const container::PasswordRequest& request) override;
  bool RunDecryptKeyDialog(container::DecryptKeyRequest& request) override;
  container::DestinationReply ChooseDestination(const std::string& directory) override;

  void RunKeySelectionDialog(keys::KeySelectionRequest& request) override;

  // "Desc|pattern|Desc|pattern|" as Qt name filters; "*.*" means every file, dotted or not.
  static QStringList NameFilters(const std::string& filter);
  // The filters a dialog shows: the request's own first, then armor text for dialogs that
  // read or write text or containers, and all files last.
  static QStringList DialogFilters(const std::string& filter);

 private:
  QWidget* DialogParent() const;

  QPointer<QWidget> m_mainWindow;
  GuiDialogs m_dialogs;
  std::function<void(const app::MessageRequest&)> m_messageObserver;
};

}  // namespace tamrel::gui
