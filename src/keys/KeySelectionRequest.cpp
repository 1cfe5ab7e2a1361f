// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the public key selection dialog.
#include "keys/KeySelectionRequest.h"

#include <filesystem>

#include "app/Interaction.h"
#include "keys/KeyRingDialogs.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {

// Resets the dialog to its no-ring state: an empty list, no selection, and the kNoKeyRing label.
void KeySelectionRequest::ShowNoKeyRing() {
  lines.clear();
  ids.clear();
  itemIndex = -1;
  keyRingLabel = kNoKeyRing;
}

// OK takes focus only when a ring is listed. Otherwise focus goes to "Key Ring" so the user can
// pick one.
void KeySelectionRequest::Prepare() {
  if (!SelectKeyRing.empty()) {
    LoadKeyRing();
    focusOnOk = true;
  } else {
    ShowNoKeyRing();
    focusOnOk = false;
  }
}

// Collects into locals and assigns them only on success, so a failed read never leaves a partial
// list. preselected defaults to the first line. A match for preferredKeyID overrides it: if the
// preferred key is at 4 and SelectKeyID's key is at 2, entry 4 is selected.
void KeySelectionRequest::LoadKeyRing() {
  std::vector<std::string> read;
  std::vector<KeyId> readIds;
  int preselected = 0;
  int preferred = -1;
  const app::Status status = ForEachKeyRecord(SelectKeyRing, [&](std::size_t i, const TPubKeyRecord& record) {
    const std::string keyId = KeyIdString(record);
    if (keyId == SelectKeyID) preselected = static_cast<int>(i);  // the last equal one wins
    if (!preferredKeyID.empty() && keyId == preferredKeyID) preferred = static_cast<int>(i);
    read.push_back(DisplayLine(record));
    readIds.push_back(KeyId::Of(record));
  });
  if (!status) {
    m_ui.ShowError(status.error());
    ShowNoKeyRing();
    return;
  }
  lines = std::move(read);
  ids = std::move(readIds);
  if (preferred >= 0) preselected = preferred;
  keyRingLabel = app::CountText(static_cast<long long>(lines.size()), "key") + " in " +
                 std::filesystem::path(SelectKeyRing).filename().string();
  itemIndex = lines.empty() ? -1 : preselected;
}

// The directory is remembered even on cancel. A cancelled dialog keeps the current list.
void KeySelectionRequest::ChooseKeyRing() {
  const app::FileDialogReply reply = m_ui.ChooseFile(OpenKeyRingRequest(m_settings.KeyDir));
  if (reply.path) {
    SelectKeyRing = *reply.path;
    LoadKeyRing();
  }
  m_settings.KeyDir = reply.directory;
}

// The first 9 characters of a display line are the key ID string: a size mark plus 8 hex digits.
void KeySelectionRequest::Accept() {
  if (itemIndex >= 0 && static_cast<std::size_t>(itemIndex) < lines.size())
    SelectKeyID = lines[static_cast<std::size_t>(itemIndex)].substr(0, 9);
  else
    SelectKeyID.clear();
}

// Clearing SelectKeyID also makes PickedPosition return -1.
void KeySelectionRequest::Cancel() {
  itemIndex = -1;
  SelectKeyID.clear();
}

}  // namespace tamrel::keys
