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

// CheckChoice compares this many leading characters of the selected public key line with the
// selected entry's key ID string, so a match needs the display line to begin with that ID; a line
// shorter than nine characters is compared whole.
constexpr std::size_t kKeyIdLength = 9;

// Key ring failures name the file without its directory here.
app::Error KeyRingError(const app::Error& error, const std::string& path) {
  // Only the last path component goes into the messages: "keys/ring.pkr" becomes "ring.pkr".
  const std::string name = std::filesystem::path(path).filename().string();
  // The original error code is kept in every case, so callers can still tell the failures apart;
  // only the Io case carries the system error on to the new error.
  switch (error.code) {
    case app::ErrorCode::UnsupportedFormat:
      return app::Error::Make(error.code, app::MessageId::KeyRingUnrecognized, "Unrecognized format in " + name);
    case app::ErrorCode::Io:
      return app::Error::Make(error.code, app::MessageId::KeyRingOpenFailed, "Error opening " + name,
                              error.systemError);
    default:
      // The key ring lost records since it was listed.
      return app::Error::Make(error.code, app::MessageId::KeyRingIoFailed, "Error reading " + name);
  }
}

}  // namespace

// Rebuilds each list and its parallel id vector in the same order, so line i of recipientList or
// trusteeList and entry i of its ids describe the same key.
void DecryptKeyRequest::SetEntries(const std::vector<KeyEntry>& recipients, const std::vector<KeyEntry>& trustees,
                                   std::uint8_t threshold) {
  recipientsLabel = "Recipients: " + std::to_string(recipients.size());
  // Assigning {} also resets itemIndex to -1, so Prepare's SelectDefaultEntry picks a fresh
  // default for the new container.
  recipientList = {};
  recipientIds.clear();
  for (const KeyEntry& entry : recipients) {
    recipientList.items.push_back(entry.KeyIdString());
    recipientIds.push_back({entry.KeySize, entry.KeyID});
  }
  // For example, a threshold of 2 with three trustees reads "Trustees: 2/3".
  trusteesLabel = "Trustees: " + std::to_string(threshold) + "/" + std::to_string(trustees.size());
  trusteeList = {};
  trusteeIds.clear();
  for (const KeyEntry& entry : trustees) {
    trusteeList.items.push_back(entry.KeyIdString());
    trusteeIds.push_back({entry.KeySize, entry.KeyID});
  }
  // Kept for DecryptAsTrustee's reachability check; a zero threshold is stored as it is and
  // refused there.
  m_threshold = threshold;
}

void DecryptKeyRequest::Prepare() {
  echoAsterisks = true;
  passwordMasked = true;
  // Trustee decryption is only offered when the container has at least one trustee entry.
  trusteeDecryptEnabled = !trusteeList.items.empty();
  // A settings file may name a default key without a key ring; there is nothing to load then.
  if (!publicKeys.HasSelection() && !m_settings.DefaultKeyID.empty() && !m_settings.DefaultKeyRing.empty()) {
    // If the default key is not in the ring, m_defaultKeyLine stays -1 and LoadKeyRing's choice of
    // the first line stands.
    if (LoadKeyRing(m_settings.DefaultKeyRing) && m_defaultKeyLine >= 0) publicKeys.itemIndex = m_defaultKeyLine;
  }
  SelectDefaultEntry(recipientList);
  SelectDefaultEntry(trusteeList);
  // Clears any earlier password, including the marker left by TakePassword.
  password.Wipe();
  passwordFocused = true;
}

// A selection made earlier is kept. Otherwise the line equal to DefaultKeyID is chosen, or the
// first line if none is equal. With items {"A","B"} and default "B" the index becomes 1. An empty
// list keeps -1.
void DecryptKeyRequest::SelectDefaultEntry(DropDownList& list) const {
  if (list.HasSelection() || list.items.empty()) return;
  list.itemIndex = 0;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (list.items[i] == m_settings.DefaultKeyID) {
      list.itemIndex = static_cast<int>(i);
      return;
    }
  }
}

bool DecryptKeyRequest::LoadKeyRing(const std::string& path) {
  // Results are built in locals so that a failed read leaves publicKeys, publicKeyIds and keyRing
  // untouched.
  DropDownList lines;
  std::vector<keys::KeyId> ids;
  int defaultLine = -1;
  const app::Status read = keys::ForEachKeyRecord(path, [&](std::size_t i, const keys::TPubKeyRecord& record) {
    // Each match overwrites defaultLine, so with duplicate IDs the last matching record wins.
    if (keys::KeyIdString(record) == m_settings.DefaultKeyID) defaultLine = static_cast<int>(i);
    lines.items.push_back(keys::DisplayLine(record));
    ids.push_back(keys::KeyId::Of(record));
  });
  if (!read) {
    m_ui.ShowError(KeyRingError(read.error(), path));
    return false;
  }
  publicKeys = std::move(lines);
  publicKeyIds = std::move(ids);
  m_defaultKeyLine = defaultLine;
  // An empty key ring leaves itemIndex at -1, and CheckChoice then reports that no public key is
  // selected.
  if (!publicKeys.items.empty()) publicKeys.itemIndex = 0;
  keyRingLabel = app::CountText(static_cast<long long>(publicKeys.items.size()), "key") + " in " +
                 std::filesystem::path(path).filename().string();
  // The path is kept so CheckChoice can read the chosen record again by its line index.
  keyRing = path;
  return true;
}

void DecryptKeyRequest::ChooseKeyRing() {
  const app::FileDialogReply reply = m_ui.ChooseFile(keys::OpenKeyRingRequest(m_settings.KeyDir));
  if (reply.path) LoadKeyRing(*reply.path);
  // The directory is remembered even when no file was chosen or the load failed.
  m_settings.KeyDir = reply.directory;
}

bool DecryptKeyRequest::DecryptAsRecipient() { return CheckChoice(DecryptMode::Recipient); }

bool DecryptKeyRequest::DecryptAsTrustee() {
  if (!trusteeDecryptEnabled) return false;
  // No choice of key could ever complete such a sharing.
  if (!ThresholdReachable(m_threshold, trusteeList.items.size())) {
    m_ui.ShowError(app::MessageId::TrusteeThresholdUnreachable,
                   UnreachableThresholdText(m_threshold, trusteeList.items.size()));
    return false;
  }
  return CheckChoice(DecryptMode::Trustee);
}

// Checks run in a fixed order: public key selected, key matches the entry, password present,
// record readable. The first failure shows its message and returns false. selectedKey, decryptMode
// and m_selectedEntry are written only when every check passes.
bool DecryptKeyRequest::CheckChoice(DecryptMode mode) {
  const DropDownList& entries = mode == DecryptMode::Recipient ? recipientList : trusteeList;
  if (!publicKeys.HasSelection()) {
    m_ui.ShowError(app::MessageId::NoPublicKeySelected, "No public key selected.");
    return false;
  }
  // When no entry is selected, Selected() is empty and the comparison fails as a mismatch.
  if (publicKeys.Selected().substr(0, kKeyIdLength) != entries.Selected()) {
    if (mode == DecryptMode::Recipient)
      m_ui.ShowError(app::MessageId::RecipientKeyMismatch,
                     "Public key mismatch.  Your key must match\rone of the key IDs in the recipient box.");
    else
      m_ui.ShowError(app::MessageId::TrusteeKeyMismatch,
                     "Public key mismatch.  Your key must match\rone of the key IDs in the trustee box.");
    return false;
  }
  if (password.empty()) {
    m_ui.ShowError(app::MessageId::NoPasswordEntered, "No password entered.");
    return false;
  }
  // The record is read again from the file at the listed position, which assumes the ring still
  // has the order it had when it was listed.
  const auto record = keys::ReadKeyRecord(keyRing, static_cast<std::size_t>(publicKeys.itemIndex));
  if (!record) {
    m_ui.ShowError(KeyRingError(record.error(), keyRing));
    return false;
  }
  selectedKey = *record;
  decryptMode = mode;
  m_selectedEntry = entries.itemIndex;
  return true;
}

// Masking changes only when the window calls this after the checkbox changes.
void DecryptKeyRequest::ApplyEchoAsterisks() { passwordMasked = echoAsterisks; }

void DecryptKeyRequest::RecipientGroupEnter() { recipientDecryptDefault = true; }

void DecryptKeyRequest::RecipientGroupExit() {
  // While trustee decryption is disabled, the recipient button stays the default.
  if (trusteeDecryptEnabled) recipientDecryptDefault = false;
}

void DecryptKeyRequest::TrusteeGroupEnter() {
  if (trusteeDecryptEnabled) trusteeDecryptDefault = true;
}

void DecryptKeyRequest::TrusteeGroupExit() { trusteeDecryptDefault = false; }

crypto::SecretString DecryptKeyRequest::TakePassword() {
  // The secret moves out; the field then holds only the marker until Prepare wipes it.
  crypto::SecretString taken = std::move(password);
  password = crypto::SecretString(kPasswordTaken);
  return taken;
}

bool DecryptKeyRequest::ThresholdReachable(std::size_t threshold, std::size_t trustees) {
  // 2 of 3 is reachable; 0 of 3 and 4 of 3 are not.
  return threshold >= 1 && threshold <= trustees;
}

std::string DecryptKeyRequest::UnreachableThresholdText(std::size_t threshold, std::size_t trustees) {
  return "Trustee decryption is not possible: the threshold " + std::to_string(threshold) + "/" +
         std::to_string(trustees) + " can never be reached.";
}

}  // namespace tamrel::container
