// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the configuration dialog (ConfigurationDialog): the two start-up options and the
// default public key, shown from the settings when the dialog opens and written back when it
// closes. The window only draws this state and forwards its events.
//
// Window protocol: call Prepare when the dialog appears, SelectDefaultKey for "Select",
// ClearDefaultKey for "Clear", set startInLastDirectory and saveSettingsOnExit as the boxes are clicked, and call
// Apply however the dialog closes (there is no Cancel).
#pragma once

#include <string>

#include "app/Interaction.h"
#include "app/Settings.h"
#include "keys/KeyRingDialogs.h"

namespace tamrel::keys {

class ConfigurationRequest {
 public:
  ConfigurationRequest(app::SettingsState& settings, app::Interaction& ui, KeyDialogs& dialogs)
      : m_settings(settings), m_ui(ui), m_dialogs(dialogs) {}

  static constexpr const char* kSelectCaption = "Select default public key";

  // "General Options"
  bool startInLastDirectory = false;  // "Start in last directory"
  bool saveSettingsOnExit = false;    // "Save settings on exit"
  // "Default Public Key": display-only, changed by Select and Clear only.
  std::string defaultKeyRing;  // full path of the default key ring
  std::string defaultKeyID;    // key ID string of the default key

  void Prepare();
  // "Select": the key selection dialog, preselected with what the panels show. Each press
  // uses a fresh selection dialog, since the panels hand it everything it starts from.
  void SelectDefaultKey();
  void ClearDefaultKey();  // "Clear"
  void Apply();

 private:
  app::SettingsState& m_settings;
  app::Interaction& m_ui;
  KeyDialogs& m_dialogs;
};

}  // namespace tamrel::keys
