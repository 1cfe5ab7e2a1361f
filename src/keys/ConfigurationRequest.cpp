// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the configuration dialog.
#include "keys/ConfigurationRequest.h"

#include "keys/KeySelectionRequest.h"

namespace tamrel::keys {

void Configuration::FormShow() {
  StartDir = m_settings.DirStart;
  SaveExit = m_settings.SaveOptions;
  KRPanel = m_settings.DefaultKeyRing;
  KIDPanel = m_settings.DefaultKeyID;
}

void Configuration::BitBtn1Click() {
  PubKeySelect select(m_settings, m_ui);
  select.SelectKeyRing = KRPanel;
  select.SelectKeyID = KIDPanel;
  select.Caption = kSelectCaption;
  m_dialogs.RunPubKeySelect(select);
  if (select.SelectKeyID.empty()) {
    // No key picked (an empty or unreadable key ring): no default key at all.
    BitBtn4Click();
    return;
  }
  // The user may have switched to another key ring in the selection dialog.
  KRPanel = select.SelectKeyRing;
  KIDPanel = select.SelectKeyID;
}

void Configuration::BitBtn4Click() {
  KRPanel.clear();
  KIDPanel.clear();
}

void Configuration::FormClose() {
  m_settings.DirStart = StartDir;
  m_settings.SaveOptions = SaveExit;
  m_settings.DefaultKeyRing = KRPanel;
  m_settings.DefaultKeyID = KIDPanel;
}

}  // namespace tamrel::keys
