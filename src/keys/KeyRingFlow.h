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
#include "keys/PubKeyRecord.h"

namespace tamrel::keys {

class KeyRingFlow {
 public:
  KeyRingFlow(app::SettingsState& settings, app::Interaction& ui, app::TextBuffer& editor1)
      : m_settings(settings), m_ui(ui), m_editor(editor1) {}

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

  void UpdateKeyPage();
  // Fills the list from the current key ring; false (after the message and CloseKeyRing)
  // when it cannot be read.
  bool LoadKeyList();
  void CloseKeyRing();

  void OpenKeyRing();
  void OpenDefaultKeyRing();
  void NewKeyRing();
  void DeleteSelectedKeys();
  void SelectionChanged();  // the selection changed
  void ImportKeys();        // import key text blocks from the editor
  void ExportKeys();        // export the selected keys to the editor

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
};

}  // namespace tamrel::keys
