// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the public key selection dialog.
#include "keys/KeySelectionRequest.h"

#include <filesystem>

#include "app/Interaction.h"
#include "keys/KeyRingDialogs.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {

void PubKeySelect::ShowNoKeyRing() {
  Lines.clear();
  ItemIndex = -1;
  Label = kNoKeyRing;
}

void PubKeySelect::FormShow() {
  if (!SelectKeyRing.empty()) {
    LoadKeyRing();
    FocusOnOk = true;
  } else {
    ShowNoKeyRing();
    FocusOnOk = false;
  }
}

void PubKeySelect::LoadKeyRing() {
  const auto records = ReadKeyRing(SelectKeyRing);
  if (!records) {
    m_ui.ShowError(records.error().message);
    ShowNoKeyRing();
    return;
  }
  Lines.clear();
  int preselected = 0;
  for (std::size_t i = 0; i < records->size(); ++i) {
    const TPubKeyRecord& record = (*records)[i];
    if (KeyIdString(record) == SelectKeyID) preselected = static_cast<int>(i);  // the last equal one wins
    Lines.push_back(DisplayLine(record));
  }
  Label = app::CountText(static_cast<long long>(Lines.size()), "key") + " in " +
          std::filesystem::path(SelectKeyRing).filename().string();
  ItemIndex = Lines.empty() ? -1 : preselected;
}

void PubKeySelect::BitBtn1Click() {
  const app::FileDialogReply reply = m_ui.ChooseFile(OpenKeyRingRequest(m_settings.KeyDir));
  if (reply.path) {
    SelectKeyRing = *reply.path;
    LoadKeyRing();
  }
  m_settings.KeyDir = reply.directory;
}

void PubKeySelect::BitBtn2Click() {
  if (ItemIndex >= 0 && static_cast<std::size_t>(ItemIndex) < Lines.size())
    SelectKeyID = Lines[static_cast<std::size_t>(ItemIndex)].substr(0, 9);
  else
    SelectKeyID.clear();
}

}  // namespace tamrel::keys
