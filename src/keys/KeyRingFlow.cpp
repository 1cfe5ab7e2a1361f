// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the Keys page.
#include "keys/KeyRingFlow.h"

#include <algorithm>
#include <filesystem>

#include "app/PrintableText.h"
#include "keys/KeyBlocks.h"
#include "keys/KeyRingDialogs.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {

namespace {
// Keeps only the last path component, so "dir/ring.kr" gives "ring.kr"; the page label and
// messages show this rather than the full path.
std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
}  // namespace

// Counts the true flags. Delete, export and verify all go by this count, not by the length of
// `selected`.
std::size_t KeyRingFlow::SelectedCount() const {
  return static_cast<std::size_t>(std::count(selected.begin(), selected.end(), true));
}

// Resizes the selection to the list first, so an index past the end leaves nothing selected rather
// than writing out of range.
void KeyRingFlow::SelectOnly(std::size_t index) {
  selected.assign(lines.size(), false);
  if (index < selected.size()) selected[index] = true;
}

// Export and delete need at least one selected key; verify reads a single record, so it needs
// exactly one.
void KeyRingFlow::UpdateSelectionButtons() {
  const std::size_t count = SelectedCount();
  exportEnabled = count >= 1;
  deleteEnabled = count >= 1;
  verifyEnabled = count == 1;
}

// recordCount and keyRingFileName must already describe the ring, because the label is built from
// them. The selection buttons are recomputed at the end, so after CloseKeyRing empties the
// selection all five buttons end up disabled.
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

// Entries the widget added are padded with false, and surplus flags are dropped, so `selected`
// again has one flag per line.
void KeyRingFlow::SelectionChanged() {
  selected.resize(lines.size(), false);
  UpdateSelectionButtons();
}

// Clears the list and the path before UpdateKeyPage runs, so the label falls back to kNoKeyRing.
void KeyRingFlow::CloseKeyRing() {
  lines.clear();
  records.clear();
  selected.clear();
  recordCount = 0;
  keyRingPath.clear();
  keyRingFileName.clear();
  UpdateKeyPage();
}

// expiredCount is reset before the read, so a failed load makes WarnExpired say nothing.
// defaultIndex is only ever set here, never cleared; OpenDefaultKeyRing resets it before calling
// this.
app::Status KeyRingFlow::LoadKeyList() {
  expiredCount = 0;
  auto read = ReadKeyRing(keyRingPath);
  if (!read) {
    m_ui.ShowError(read.error());
    CloseKeyRing();
    return read.error();
  }
  lines.clear();
  records.clear();
  recordCount = 0;
  // Taken once, so every record is compared with the same day even if the loop runs past midnight.
  const CivilDate today = Today();
  for (std::size_t i = 0; i < read->size(); ++i) {
    const TPubKeyRecord& record = (*read)[i];
    if (KeyIdString(record) == m_settings.DefaultKeyID) defaultIndex = i;  // the last equal one wins
    lines.push_back(DisplayLine(record));
    ++recordCount;
    if (IsExpired(record, today)) ++expiredCount;
  }
  // Moved only after the loop, so `records` and `lines` always have the same length and index i of
  // one matches index i of the other.
  records = std::move(*read);
  selected.assign(lines.size(), false);
  return app::Ok();
}

void KeyRingFlow::WarnExpired() {
  if (expiredCount == 0) return;
  m_ui.ShowWarning(app::MessageId::ExpiredKeysInRing, keyRingFileName + " contains " + std::to_string(expiredCount) +
                                                          " expired key" + (expiredCount == 1 ? "." : "s."));
}

// Only names the ring. Nothing is read until LoadKeyList runs.
void KeyRingFlow::OpenAs(const std::string& path) {
  keyRingPath = path;
  keyRingFileName = FileNameOf(path);
}

// The chosen directory is remembered even when the dialog is cancelled. The expired-key warning
// follows only a successful load, because a failed load has already shown its error.
app::Status KeyRingFlow::OpenKeyRing() {
  const app::FileDialogReply reply = m_ui.ChooseFile(OpenKeyRingRequest(m_settings.KeyDir));
  m_settings.KeyDir = reply.directory;
  if (!reply.path) return app::Error::Cancel();
  OpenAs(*reply.path);
  app::Status loaded = LoadKeyList();
  UpdateKeyPage();
  if (loaded) WarnExpired();
  return loaded;
}

// The directory is remembered on cancel and on success, but not when creation fails. The new ring
// holds only its magic, so the list is emptied directly instead of being read back from the file.
app::Status KeyRingFlow::NewKeyRing() {
  const app::FileDialogReply reply = m_ui.ChooseFile(NewKeyRingRequest(m_settings.KeyDir));
  if (!reply.path) {
    m_settings.KeyDir = reply.directory;
    return app::Error::Cancel();
  }
  // replace=true replaces an existing file under its lock instead of failing with EEXIST.
  if (app::Status created = CreateKeyRing(*reply.path, /*replace=*/true, m_lockWait); !created) {
    // The page keeps showing (and acting on) the key ring it showed before.
    m_ui.ShowError(created.error());
    return created;
  }
  OpenAs(*reply.path);
  recordCount = 0;
  expiredCount = 0;
  lines.clear();
  records.clear();
  selected.clear();
  UpdateKeyPage();
  m_settings.KeyDir = reply.directory;
  return app::Ok();
}

app::Status KeyRingFlow::OpenDefaultKeyRing() {
  if (m_settings.DefaultKeyID.empty()) {
    const app::Error none =
        app::Error::Make(app::ErrorCode::BadArgument, app::MessageId::NoDefaultKey,
                         "You must specify a default key with the\rConfigure button on the Main page.");
    m_ui.ShowInformation(none.id, none.message);
    return none;
  }
  OpenAs(m_settings.DefaultKeyRing);
  // Reset so that only a match found in this load can set it.
  defaultIndex.reset();
  app::Status loaded = LoadKeyList();
  std::optional<app::Error> missing;
  if (!defaultIndex) {
    missing = app::Error::Make(app::ErrorCode::UnknownKey, app::MessageId::DefaultKeyNotFound,
                               "Default key " + m_settings.DefaultKeyID + " not found.");
    m_ui.ShowWarning(missing->id, missing->message);
  } else {
    SelectOnly(*defaultIndex);
  }
  UpdateKeyPage();
  WarnExpired();
  // A read error is returned before the missing-key error, although both messages may already have
  // been shown.
  if (!loaded) return loaded;
  if (missing) return *missing;
  return app::Ok();
}

// Returns 0 without asking when nothing is selected or no ring is open.
app::Result<std::size_t> KeyRingFlow::DeleteSelectedKeys() {
  const std::size_t n = SelectedCount();
  if (n == 0 || keyRingPath.empty()) return std::size_t{0};
  // The question names the keys it would delete, the first ten of them.
  constexpr std::size_t kNamed = 10;
  std::string named;
  std::size_t listed = 0;
  for (std::size_t i = 0; i < selected.size() && i < records.size() && listed < kNamed; ++i) {
    if (!selected[i]) continue;
    named += (listed++ > 0 ? ", " : "") + KeyIdString(records[i]);
  }
  // With 13 selected keys the question lists ten key IDs, then " and 3 more".
  if (n > listed) named += " and " + std::to_string(n - listed) + " more";
  const app::Button answer =
      m_ui.Ask(app::MessageKind::Confirmation, app::MessageId::DeleteKeysQuestion,
               app::CountText(static_cast<long long>(n), "key") + " selected.  Delete from key ring?\r" + named,
               {app::Button::Ok, app::Button::Cancel});
  if (answer != app::Button::Ok) return app::Error::Cancel();
  // recordCount is the count from the last load, so a ring another program changed since then is
  // refused and left unchanged.
  app::Status deleted = DeleteKeyRecords(keyRingPath, recordCount, selected, m_lockWait);
  if (!deleted) m_ui.ShowError(deleted.error());
  // Entries and records correspond again whatever happened.
  app::Status loaded = LoadKeyList();
  UpdateKeyPage();
  if (!deleted) return deleted.error();
  if (!loaded) return loaded.error();
  return n;
}

// The indexes are collected in ascending order, which is the order of the keys in the file.
ExportOutcome KeyRingFlow::ExportKeys() {
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) indexes.push_back(i);
  // Returns a default outcome when nothing is selected or no ring is open.
  if (indexes.empty() || keyRingPath.empty()) return {};
  ExportOutcome outcome = ExportKeyBlocks(keyRingPath, indexes, m_editor, m_ui);
  // On stop, the caller gets the outcome without the "copied" message.
  if (outcome.stop) return outcome;
  m_ui.ShowInformation(app::MessageId::KeysCopiedToEditor,
                       app::CountText(static_cast<long long>(outcome.exported), "key") + " copied to editor.");
  return outcome;
}

ImportOutcome KeyRingFlow::ImportKeys() {
  if (keyRingPath.empty()) return {};
  // recordCount lets the import refuse a ring that changed since it was last loaded.
  ImportOutcome outcome = ImportKeyBlocks(m_editor, keyRingPath, recordCount, m_ui, m_lockWait);
  // The list is reread only when at least one key was added.
  if (!outcome.added.empty()) {
    (void)LoadKeyList();  // a ring that cannot be read back has been closed, with its message
    UpdateKeyPage();
  }
  if (outcome.stop) return outcome;
  if (outcome.added.size() == 1)
    m_ui.ShowInformation(app::MessageId::KeyAdded,
                         "Key for " + app::EscapeControls(outcome.added.front().userName) + " added to key ring.");
  else
    m_ui.ShowInformation(app::MessageId::KeysAdded, std::to_string(outcome.added.size()) + " keys added to key ring.");
  // Compares against the count just reloaded, so this fires only when the import filled the ring
  // exactly.
  if (recordCount == kMaxKeysPerRing)
    m_ui.ShowInformation(app::MessageId::KeyRingFull, "This key ring is full: 1000 keys maximum.");
  return outcome;
}

// Rereads the record from the file at the list position of the first true flag, instead of using
// `records`.
std::optional<TPubKeyRecord> KeyRingFlow::ReadSelectedKey() {
  if (keyRingPath.empty() || SelectedCount() != 1) return std::nullopt;
  const auto chosen = std::find(selected.begin(), selected.end(), true);
  const auto record = ReadKeyRecord(keyRingPath, static_cast<std::size_t>(chosen - selected.begin()));
  if (!record) {
    m_ui.ShowError(record.error());
    return std::nullopt;
  }
  return *record;
}

}  // namespace tamrel::keys
