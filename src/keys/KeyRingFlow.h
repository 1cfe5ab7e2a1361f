// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the Keys page: the current key ring, its list of keys, the label and the
// buttons' enabled states, and the flows behind Open, New, Default, Close, Delete, Import
// and Export. The page widget only draws this state and forwards its events.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/Interaction.h"
#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "keys/KeyBlocks.h"
#include "keys/KeyRingLock.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::keys {

class KeyRingFlow {
 public:
  KeyRingFlow(app::SettingsState& settings, app::Interaction& ui, app::TextBuffer& editorText)
      : m_settings(settings), m_ui(ui), m_editor(editorText) {}

  // State (read by the widget).
  std::string keyRingPath;  // empty when no key ring is open
  std::string keyRingFileName;
  std::size_t recordCount = 0;
  std::size_t expiredCount = 0;
  std::optional<std::size_t> defaultIndex;
  std::vector<std::string> lines;
  std::vector<TPubKeyRecord> records;  // the record behind each line, as last read
  std::vector<bool> selected;          // one flag per line; the widget keeps it in step

  std::string keyRingLabel = kNoKeyRing;
  bool closeEnabled = false;
  bool importEnabled = false;
  bool exportEnabled = false;
  bool deleteEnabled = false;
  bool verifyEnabled = false;

  // How a change waits for another program changing the same key ring (the command-line tool
  // lets Ctrl-C end the wait).
  void SetLockWait(LockWait wait) { m_lockWait = std::move(wait); }

  void UpdateKeyPage();
  // Fills the list from the current key ring. Error (after its message and CloseKeyRing): it
  // cannot be read.
  app::Status LoadKeyList();
  void CloseKeyRing();

  // The flows behind the page's buttons return what happened; their messages have been shown.
  // Error Cancelled: the user ended it in a dialog or question, without a message.
  app::Status OpenKeyRing();
  // Error UnknownKey: the ring opened but the default key is not in it.
  app::Status OpenDefaultKeyRing();
  app::Status NewKeyRing();
  // The number of keys deleted.
  app::Result<std::size_t> DeleteSelectedKeys();
  void SelectionChanged();     // the selection changed
  ImportOutcome ImportKeys();  // import key text blocks from the editor
  ExportOutcome ExportKeys();  // export the selected keys to the editor

  // For the Verify button: the record of the one selected key, read from the current key ring
  // at its list position. nullopt unless exactly one key is selected, or after the read error
  // has been shown.
  std::optional<TPubKeyRecord> ReadSelectedKey();

  std::size_t SelectedCount() const;
  void SelectOnly(std::size_t index);

  static constexpr const char* kNoKeyRing = "No key ring selected";

 private:
  void OpenAs(const std::string& path);
  void WarnExpired();
  void UpdateSelectionButtons();

  app::SettingsState& m_settings;
  app::Interaction& m_ui;
  app::TextBuffer& m_editor;
  LockWait m_lockWait;
};

}  // namespace tamrel::keys
