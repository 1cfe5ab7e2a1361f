// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the Decrypt page: the open container, its file list, the labels and the
// buttons' enabled states, and the flows behind Open, Close, Select All and Decrypt. The
// page widget only draws this state and forwards its events.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Interaction.h"
#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "container/Container.h"
#include "container/ContainerDialogs.h"
#include "container/DecryptKeyRequest.h"
#include "container/EmbeddedSignatureCheck.h"

namespace tamrel::container {

enum class Target {
  DiskFiles = 0,
  Editor = 1,
  Clipboard = 2,
};

class DecryptFlow {
 public:
  DecryptFlow(app::SettingsState& settings, app::Interaction& ui, ContainerDialogs& dialogs, app::TextBuffer& editor1);
  ~DecryptFlow();

  // Signature verification of signed containers; without it a run ends after the count.
  void SetSignatureCheck(EmbeddedSignatureCheck* check) { m_signatureCheck = check; }

  // State (read by the widget).
  std::vector<std::string> lines;  // DecryptListBox
  std::vector<bool> selected;
  std::string containerLabel = kNoFile;
  std::string cipherLabel, encodingLabel, keyFormLabel, signatureLabel;
  bool closeEnabled = false;
  bool selectAllEnabled = false;
  bool decryptEnabled = false;

  // A container named on the command line, opened by the next TMR file Open.
  std::string pendingContainer;

  // The open container, or null.
  const Container* Open() const { return m_container.get(); }
  DecryptKeyRequest& KeyRequest() { return m_keyDialog; }

  void OpenContainer(Source source);
  void CloseContainer();
  void SelectAllFiles();
  void FileListClicked();
  void DecryptSelected(Target target);

  static constexpr const char* kNoFile = "No file selected";

 private:
  bool ReadContainerHead();
  bool ReadEntries(std::vector<KeyEntry>& entries, std::size_t count);
  bool ReadLocalHeader(LocalHeader& header);
  void ListFiles();
  void ReportReaderFailure();
  void Forget();

  app::SettingsState& m_settings;
  app::Interaction& m_ui;
  ContainerDialogs& m_dialogs;
  app::TextBuffer& m_editor;
  DecryptKeyRequest m_keyDialog;
  EmbeddedSignatureCheck* m_signatureCheck = nullptr;
  std::unique_ptr<Container> m_container;
  std::string m_destination;  // the destination dialog's directory

  friend class DecryptRun;
};

}  // namespace tamrel::container
