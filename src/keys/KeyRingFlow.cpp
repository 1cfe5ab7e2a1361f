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

std::size_t KeyRingFlow::SelectedCount() const {
  return static_cast<std::size_t>(std::count(selected.begin(), selected.end(), true));
}

void KeyRingFlow::SelectOnly(std::size_t index) {
  selected.assign(lines.size(), false);
  if (index < selected.size()) selected[index] = true;
}

void KeyRingFlow::UpdateSelectionButtons() {
  const std::size_t count = SelectedCount();
  exportEnabled = count >= 1;
  deleteEnabled = count >= 1;
  verifyEnabled = count == 1;
}

void KeyRingFlow::UpdateKeyPage() {
  if (keyRingPath.empty()) {
    keyRingLabel = kNoKeyRing;
    closeEnabled = false;
    importEnabled = false;
  } else {
    keyRingLabel = app::CountText(static_cast<long long>(recordCount), "key") + " in " + keyRingFileName;
    closeEnabled = true;
    importEnabled = true;
  }
  UpdateSelectionButtons();
}

void KeyRingFlow::SelectionChanged() {
  selected.resize(lines.size(), false);
  UpdateSelectionButtons();
}

void KeyRingFlow::CloseKeyRing() {
  lines.clear();
  records.clear();
  selected.clear();
  recordCount = 0;
  keyRingPath.clear();
  keyRingFileName.clear();
  UpdateKeyPage();
}

bool KeyRingFlow::LoadKeyList() {
  expiredCount = 0;
  auto read = ReadKeyRing(keyRingPath);
  if (!read) {
    m_ui.ShowError(read.error().message);
    CloseKeyRing();
    return false;
  }
  lines.clear();
  records.clear();
  recordCount = 0;
  const CivilDate today = Today();
  for (std::size_t i = 0; i < read->size(); ++i) {
    const TPubKeyRecord& record = (*read)[i];
    if (KeyIdString(record) == m_settings.DefaultKeyID) defaultIndex = i;  // the last equal one wins
    lines.push_back(DisplayLine(record));
    ++recordCount;
    if (IsExpired(record, today)) ++expiredCount;
  }
  records = std::move(*read);
  selected.assign(lines.size(), false);
  return true;
}

void KeyRingFlow::WarnExpired() {
  if (expiredCount == 0) return;
  m_ui.ShowWarning(keyRingFileName + " contains " + std::to_string(expiredCount) + " expired key" +
                   (expiredCount == 1 ? "." : "s."));
}

void KeyRingFlow::OpenAs(const std::string& path) {
  keyRingPath = path;
  keyRingFileName = FileNameOf(path);
}

void KeyRingFlow::OpenKeyRing() {
  const app::FileDialogReply reply = m_ui.ChooseFile(OpenKeyRingRequest(m_settings.KeyDir));
  if (reply.path) {
    OpenAs(*reply.path);
    LoadKeyList();
    UpdateKeyPage();
    WarnExpired();
  }
  m_settings.KeyDir = reply.directory;
}

void KeyRingFlow::NewKeyRing() {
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
  recordCount = 0;
  expiredCount = 0;
  lines.clear();
  records.clear();
  selected.clear();
  UpdateKeyPage();
  m_settings.KeyDir = reply.directory;
}

void KeyRingFlow::OpenDefaultKeyRing() {
  if (m_settings.DefaultKeyID.empty()) {
    m_ui.ShowInformation("You must specify a default key with the\rConfigure button on the Main page.");
    return;
  }
  OpenAs(m_settings.DefaultKeyRing);
  defaultIndex.reset();
  LoadKeyList();
  if (!defaultIndex)
    m_ui.ShowWarning("Default key " + m_settings.DefaultKeyID + " not found.");
  else
    SelectOnly(*defaultIndex);
  UpdateKeyPage();
  WarnExpired();
}

void KeyRingFlow::DeleteSelectedKeys() {
  const std::size_t n = SelectedCount();
  if (n == 0 || keyRingPath.empty()) return;
  // The question names the keys it would delete, the first ten of them.
  constexpr std::size_t kNamed = 10;
  std::string named;
  std::size_t listed = 0;
  for (std::size_t i = 0; i < selected.size() && i < records.size() && listed < kNamed; ++i) {
    if (!selected[i]) continue;
    named += (listed++ > 0 ? ", " : "") + KeyIdString(records[i]);
  }
  if (n > listed) named += " and " + std::to_string(n - listed) + " more";
  const app::Button answer =
      m_ui.Message({app::MessageKind::Confirmation,
                    app::CountText(static_cast<long long>(n), "key") + " selected.  Delete from key ring?\r" + named,
                    {app::Button::Ok, app::Button::Cancel}});
  if (answer != app::Button::Ok) return;
  if (app::Status deleted = DeleteKeyRecords(keyRingPath, recordCount, selected); !deleted)
    m_ui.ShowError(deleted.error().message);
  LoadKeyList();
  UpdateKeyPage();
}

void KeyRingFlow::ExportKeys() {
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) indexes.push_back(i);
  if (indexes.empty() || keyRingPath.empty()) return;
  const ExportOutcome outcome = ExportKeyBlocks(keyRingPath, indexes, m_editor, m_ui);
  if (outcome.readFailed) return;
  m_ui.ShowInformation(app::CountText(static_cast<long long>(outcome.exported), "key") + " copied to editor.");
}

void KeyRingFlow::ImportKeys() {
  if (keyRingPath.empty()) return;
  const ImportOutcome outcome = ImportKeyBlocks(m_editor, keyRingPath, recordCount, m_ui);
  if (outcome.added > 0) {
    LoadKeyList();
    UpdateKeyPage();
  }
  if (!outcome.showSummary) return;
  if (outcome.added == 1)
    m_ui.ShowInformation("Key for " + outcome.lastUserName + " added to key ring.");
  else
    m_ui.ShowInformation(std::to_string(outcome.added) + " keys added to key ring.");
  if (recordCount == kMaxKeysPerRing) m_ui.ShowInformation("This key ring is full: 1000 keys maximum.");
}

std::optional<TPubKeyRecord> KeyRingFlow::ReadSelectedKey() {
  if (keyRingPath.empty() || SelectedCount() != 1) return std::nullopt;
  const auto chosen = std::find(selected.begin(), selected.end(), true);
  const auto record = ReadKeyRecord(keyRingPath, static_cast<std::size_t>(chosen - selected.begin()));
  if (!record) {
    m_ui.ShowError(record.error().message);
    return std::nullopt;
  }
  return *record;
}

}  // namespace tamrel::keys
