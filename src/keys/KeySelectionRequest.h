// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the public key selection dialog: lists one key ring, lets the user switch to
// another, preselects a key and hands back the key ring, the key ID string and the position
// of the picked key. The window only draws this state and forwards its events.
#pragma once

#include <string>
#include <vector>

#include "app/Interaction.h"
#include "app/Settings.h"
#include "keys/KeyId.h"

namespace tamrel::keys {

class KeySelectionRequest {
 public:
  KeySelectionRequest(app::SettingsState& settings, app::Interaction& ui) : m_settings(settings), m_ui(ui) {}

  // In: the key ring to list and the key to preselect. Out: the key ring listed when the
  // dialog closed and the picked key's ID string (empty for none).
  std::string SelectKeyRing;
  std::string SelectKeyID;
  std::string caption;
  // In: a key preselected rather than SelectKeyID's whenever the listed key ring holds it
  // (the signer a container names). Empty for none.
  std::string preferredKeyID;

  // What the dialog shows.
  std::string keyRingLabel = kNoKeyRing;
  std::vector<std::string> lines;  // one display line per record
  std::vector<KeyId> ids;          // the key of each line, for choosing by identity
  int itemIndex = -1;              // selected entry, -1 for none
  bool focusOnOk = false;          // else on "Key Ring"
  // In: the text of a button that closes the dialog without a key, saying what that does
  // ("Don't Verify"); empty: the dialog has no such button, and closing it is OK.
  std::string cancelText;

  void Prepare();
  void LoadKeyRing();
  void ChooseKeyRing();  // "Key Ring"
  void Accept();         // OK
  void Cancel();         // the button of cancelText: no key picked

  // Position of the picked entry in SelectKeyRing after OK, -1 for none.
  int PickedPosition() const { return SelectKeyID.empty() ? -1 : itemIndex; }

  static constexpr const char* kNoKeyRing = "No key ring selected";

 private:
  void ShowNoKeyRing();

  app::SettingsState& m_settings;
  app::Interaction& m_ui;
};

}  // namespace tamrel::keys
