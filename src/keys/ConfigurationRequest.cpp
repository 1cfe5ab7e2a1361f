// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the configuration dialog.
#include "keys/ConfigurationRequest.h"

#include "keys/KeySelectionRequest.h"

namespace tamrel::keys {

void ConfigurationRequest::Prepare() {
  startInLastDirectory = m_settings.DirStart;
  saveSettingsOnExit = m_settings.SaveOptions;
  defaultKeyRing = m_settings.DefaultKeyRing;
  defaultKeyID = m_settings.DefaultKeyID;
}

void ConfigurationRequest::SelectDefaultKey() {
  KeySelectionRequest select(m_settings, m_ui);
  select.SelectKeyRing = defaultKeyRing;
  select.SelectKeyID = defaultKeyID;
  select.caption = kSelectCaption;
  m_dialogs.RunKeySelectionDialog(select);
  if (select.SelectKeyID.empty()) {
    // No key picked (an empty or unreadable key ring): no default key at all.
    ClearDefaultKey();
    return;
  }
  // The user may have switched to another key ring in the selection dialog.
  defaultKeyRing = select.SelectKeyRing;
  defaultKeyID = select.SelectKeyID;
}

void ConfigurationRequest::ClearDefaultKey() {
  defaultKeyRing.clear();
  defaultKeyID.clear();
}

void ConfigurationRequest::Apply() {
  m_settings.DirStart = startInLastDirectory;
  m_settings.SaveOptions = saveSettingsOnExit;
  m_settings.DefaultKeyRing = defaultKeyRing;
  m_settings.DefaultKeyID = defaultKeyID;
}

}  // namespace tamrel::keys
