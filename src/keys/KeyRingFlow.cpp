// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the Keys page.
#include "keys/KeyRingFlow.h"

#include <algorithm>
#include <filesystem>

#include "keys/KeyBlocks.h"
#include "keys/KeyRingDialogs.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {

namespace {
std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
}  // namespace

std::size_t KeyRingPage::SelectedCount() const {
  return static_cast<std::size_t>(std::count(Selected.begin(), Selected.end(), true));
}

void KeyRingPage::SelectOnly(std::size_t index) {
  Selected.assign(Lines.size(), false);
  if (index < Selected.size()) Selected[index] = true;
}

void KeyRingPage::UpdateSelectionButtons() {
  const std::size_t selected = SelectedCount();
  ExportEnabled = selected >= 1;
  DeleteEnabled = selected >= 1;
  VerifyEnabled = selected == 1;
}

void KeyRingPage::UpdateKeyPage() {
  if (KeyRingPath.empty()) {
    KeyLabel = kNoKeyRing;
    CloseEnabled = false;
    ImportEnabled = false;
  } else {
    KeyLabel = app::CountText(static_cast<long long>(RecordCount), "key") + " in " + KeyRingFileName;
    CloseEnabled = true;
    ImportEnabled = true;
  }
  UpdateSelectionButtons();
}

void KeyRingPage::KeyListBoxClick() {
  Selected.resize(Lines.size(), false);
  UpdateSelectionButtons();
}

void KeyRingPage::CloseKeyRing() {
  Lines.clear();
  Selected.clear();
  RecordCount = 0;
  KeyRingPath.clear();
  KeyRingFileName.clear();
  UpdateKeyPage();
}

bool KeyRingPage::LoadKeyList() {
  ExpiredCount = 0;
  const auto records = ReadKeyRing(KeyRingPath);
  if (!records) {
    m_ui.ShowError(records.error().message);
    CloseKeyRing();
    return false;
  }
  Lines.clear();
  RecordCount = 0;
  const CivilDate today = Today();
  for (std::size_t i = 0; i < records->size(); ++i) {
    const TPubKeyRecord& record = (*records)[i];
    if (KeyIdString(record) == m_settings.DefaultKeyID) DefaultIndex = i;  // the last equal one wins
    Lines.push_back(DisplayLine(record));
    ++RecordCount;
    if (IsExpired(record, today)) ++ExpiredCount;
  }
  Selected.assign(Lines.size(), false);
  return true;
}

void KeyRingPage::WarnExpired() {
  if (ExpiredCount == 0) return;
  m_ui.ShowWarning(KeyRingFileName + " contains " + std::to_string(ExpiredCount) + " expired key" +
                   (ExpiredCount == 1 ? "." : "s."));
}

void KeyRingPage::OpenAs(const std::string& path) {
  KeyRingPath = path;
  KeyRingFileName = FileNameOf(path);
}

void KeyRingPage::KeyRingOpenBtnClick() {
  const app::FileDialogReply reply = m_ui.ChooseFile(OpenKeyRingRequest(m_settings.KeyDir));
  if (reply.path) {
    OpenAs(*reply.path);
    LoadKeyList();
    UpdateKeyPage();
    WarnExpired();
  }
  m_settings.KeyDir = reply.directory;
}

void KeyRingPage::KeyRingNewBtnClick() {
  const app::FileDialogReply reply = m_ui.ChooseFile(NewKeyRingRequest(m_settings.KeyDir));
  if (!reply.path) {
    m_settings.KeyDir = reply.directory;
    return;
  }
  if (app::Status created = CreateKeyRing(*reply.path); !created) {
    // The page keeps showing (and acting on) the key ring it showed before.
    m_ui.ShowError(created.error().message);
    return;
  }
  OpenAs(*reply.path);
  RecordCount = 0;
  ExpiredCount = 0;
  Lines.clear();
  Selected.clear();
  UpdateKeyPage();
  m_settings.KeyDir = reply.directory;
}

void KeyRingPage::KeyRingDefaultBtnClick() {
  if (m_settings.DefaultKeyID.empty()) {
    m_ui.ShowInformation("You must specify a default key with the\rConfigure button on the Main page.");
    return;
  }
  OpenAs(m_settings.DefaultKeyRing);
  DefaultIndex.reset();
  LoadKeyList();
  if (!DefaultIndex)
    m_ui.ShowWarning("Default key " + m_settings.DefaultKeyID + " not found.");
  else
    SelectOnly(*DefaultIndex);
  UpdateKeyPage();
  WarnExpired();
}

void KeyRingPage::KeyDeleteBtnClick() {
  const std::size_t n = SelectedCount();
  if (n == 0 || KeyRingPath.empty()) return;
  const app::Button answer =
      m_ui.Message({app::MessageKind::Confirmation,
                    app::CountText(static_cast<long long>(n), "key") + " selected.  Delete from key ring?",
                    {app::Button::Ok, app::Button::Cancel}});
  if (answer != app::Button::Ok) return;
  if (app::Status deleted = DeleteKeyRecords(KeyRingPath, RecordCount, Selected); !deleted)
    m_ui.ShowError(deleted.error().message);
  LoadKeyList();
  UpdateKeyPage();
}

void KeyRingPage::KeyToEditorBtnClick() {
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < Selected.size(); ++i)
    if (Selected[i]) indexes.push_back(i);
  if (indexes.empty() || KeyRingPath.empty()) return;
  const ExportOutcome outcome = ExportKeyBlocks(KeyRingPath, indexes, m_editor, m_ui);
  if (outcome.readFailed) return;
  m_ui.ShowInformation(app::CountText(static_cast<long long>(outcome.exported), "key") + " copied to editor.");
}

void KeyRingPage::KeyFromEditorBtnClick() {
  if (KeyRingPath.empty()) return;
  const ImportOutcome outcome = ImportKeyBlocks(m_editor, KeyRingPath, RecordCount, m_ui);
  if (outcome.added > 0) {
    LoadKeyList();
    UpdateKeyPage();
  }
  if (!outcome.showSummary) return;
  if (outcome.added == 1)
    m_ui.ShowInformation("Key for " + outcome.lastUserName + " added to key ring.");
  else
    m_ui.ShowInformation(std::to_string(outcome.added) + " keys added to key ring.");
  if (RecordCount == kMaxKeysPerRing) m_ui.ShowInformation("This key ring is full: 1000 keys maximum.");
}

std::optional<TPubKeyRecord> KeyRingPage::ReadSelectedKey() {
  if (KeyRingPath.empty() || SelectedCount() != 1) return std::nullopt;
  const auto selected = std::find(Selected.begin(), Selected.end(), true);
  const auto record = ReadKeyRecord(KeyRingPath, static_cast<std::size_t>(selected - Selected.begin()));
  if (!record) {
    m_ui.ShowError(record.error().message);
    return std::nullopt;
  }
  return *record;
}

}  // namespace tamrel::keys
