// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the decrypt key dialog.
#include "container/DecryptKeyRequest.h"

#include <filesystem>
#include <utility>

#include "app/Error.h"
#include "keys/KeyRingDialogs.h"
#include "keys/KeyRingFile.h"

namespace tamrel::container {

namespace {

constexpr std::size_t kKeyIdLength = 9;

// Key ring failures name the file without its directory.
std::string KeyRingErrorText(const app::Error& error, const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  switch (error.code) {
    case app::ErrorCode::UnsupportedFormat:
      return "Unrecognized format in " + name;
    case app::ErrorCode::Io:
      return "Error opening " + name;
    default:
      // The key ring lost records since it was listed.
      return "Error reading " + name;
  }
}

}  // namespace

void DecryptKeyDialog::SetEntries(const std::vector<KeyEntry>& recipients, const std::vector<KeyEntry>& trustees,
                                  std::uint8_t threshold) {
  RLabel = "Recipients: " + std::to_string(recipients.size());
  KeyIDCB = {};
  for (const KeyEntry& entry : recipients) KeyIDCB.Items.push_back(entry.KeyIdString());
  TrLabel = "Trustees: " + std::to_string(threshold) + "/" + std::to_string(trustees.size());
  TrustIDCB = {};
  for (const KeyEntry& entry : trustees) TrustIDCB.Items.push_back(entry.KeyIdString());
  m_threshold = threshold;
}

void DecryptKeyDialog::FormShow() {
  CheckBox1 = true;
  PasswordMasked = true;
  Decrypt2Enabled = !TrustIDCB.Items.empty();
  // A settings file may name a default key without a key ring; there is nothing to load then.
  if (!PubKeyCB.HasSelection() && !m_settings.DefaultKeyID.empty() && !m_settings.DefaultKeyRing.empty()) {
    if (LoadKeyRing(m_settings.DefaultKeyRing) && m_defaultKeyLine >= 0) PubKeyCB.ItemIndex = m_defaultKeyLine;
  }
  SelectDefaultEntry(KeyIDCB);
  SelectDefaultEntry(TrustIDCB);
  Password.Wipe();
  PasswordFocused = true;
}

void DecryptKeyDialog::SelectDefaultEntry(DropDownList& list) const {
  if (list.HasSelection() || list.Items.empty()) return;
  list.ItemIndex = 0;
  for (std::size_t i = 0; i < list.Items.size(); ++i) {
    if (list.Items[i] == m_settings.DefaultKeyID) {
      list.ItemIndex = static_cast<int>(i);
      return;
    }
  }
}

bool DecryptKeyDialog::LoadKeyRing(const std::string& path) {
  const auto records = keys::ReadKeyRing(path);
  if (!records) {
    m_ui.ShowError(KeyRingErrorText(records.error(), path));
    return false;
  }
  PubKeyCB = {};
  m_defaultKeyLine = -1;
  for (std::size_t i = 0; i < records->size(); ++i) {
    const keys::TPubKeyRecord& record = (*records)[i];
    if (keys::KeyIdString(record) == m_settings.DefaultKeyID) m_defaultKeyLine = static_cast<int>(i);
    PubKeyCB.Items.push_back(keys::DisplayLine(record));
  }
  if (!PubKeyCB.Items.empty()) PubKeyCB.ItemIndex = 0;
  Panel1 = app::CountText(static_cast<long long>(PubKeyCB.Items.size()), "key") + " in " +
           std::filesystem::path(path).filename().string();
  KeyRing = path;
  return true;
}

void DecryptKeyDialog::KRBtnClick() {
  const app::FileDialogReply reply = m_ui.ChooseFile(keys::OpenKeyRingRequest(m_settings.KeyDir));
  if (reply.path) LoadKeyRing(*reply.path);
  m_settings.KeyDir = reply.directory;
}

bool DecryptKeyDialog::Decrypt1BtnClick() { return DecryptClick(DecryptMode::Recipient); }

bool DecryptKeyDialog::Decrypt2BtnClick() {
  if (!Decrypt2Enabled) return false;
  // No choice of key could ever complete such a sharing.
  if (!ThresholdReachable(m_threshold, TrustIDCB.Items.size())) {
    m_ui.ShowError(UnreachableThresholdText(m_threshold, TrustIDCB.Items.size()));
    return false;
  }
  return DecryptClick(DecryptMode::Trustee);
}

bool DecryptKeyDialog::DecryptClick(DecryptMode mode) {
  const DropDownList& entries = mode == DecryptMode::Recipient ? KeyIDCB : TrustIDCB;
  if (!PubKeyCB.HasSelection()) {
    m_ui.ShowError("No public key selected.");
    return false;
  }
  if (PubKeyCB.Selected().substr(0, kKeyIdLength) != entries.Selected()) {
    m_ui.ShowError(std::string("Public key mismatch.  Your key must match\rone of the key IDs in the ") +
                   (mode == DecryptMode::Recipient ? "recipient" : "trustee") + " box.");
    return false;
  }
  if (Password.empty()) {
    m_ui.ShowError("No password entered.");
    return false;
  }
  const auto record = keys::ReadKeyRecord(KeyRing, static_cast<std::size_t>(PubKeyCB.ItemIndex));
  if (!record) {
    m_ui.ShowError(KeyRingErrorText(record.error(), KeyRing));
    return false;
  }
  SelectedKey = *record;
  Mode = mode;
  m_selectedEntry = entries.ItemIndex;
  return true;
}

void DecryptKeyDialog::CheckBox1Click() { PasswordMasked = CheckBox1; }

void DecryptKeyDialog::RecipientGroupEnter() { Decrypt1Default = true; }

void DecryptKeyDialog::RecipientGroupExit() {
  if (Decrypt2Enabled) Decrypt1Default = false;
}

void DecryptKeyDialog::TrusteeGroupEnter() {
  if (Decrypt2Enabled) Decrypt2Default = true;
}

void DecryptKeyDialog::TrusteeGroupExit() { Decrypt2Default = false; }

crypto::SecretString DecryptKeyDialog::TakePassword() {
  crypto::SecretString taken = std::move(Password);
  Password = crypto::SecretString(kPasswordTaken);
  return taken;
}

bool DecryptKeyDialog::ThresholdReachable(std::size_t threshold, std::size_t trustees) {
  return threshold >= 1 && threshold <= trustees;
}

std::string DecryptKeyDialog::UnreachableThresholdText(std::size_t threshold, std::size_t trustees) {
  return "Trustee decryption is not possible: the threshold " + std::to_string(threshold) + "/" +
         std::to_string(trustees) + " can never be reached.";
}

}  // namespace tamrel::container
