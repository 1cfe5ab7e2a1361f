// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords and keys from the options.
#include "cli/OptionKeyDialogs.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "cli/Diagnostics.h"
#include "container/DecryptKeyRequest.h"
#include "keys/KeyId.h"
#include "keys/KeySelectionRequest.h"

namespace tamrel::cli {

namespace {

// The first of the keys the pattern matches; -1 when none does.
int FindKey(const std::vector<keys::KeyId>& ids, const keys::KeyIdPattern& wanted) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (wanted.Matches(ids[i])) return static_cast<int>(i);
  return -1;
}

int FindKey(const std::vector<keys::KeyId>& ids, const keys::KeyId& wanted) {
  const auto found = std::find(ids.begin(), ids.end(), wanted);
  return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

}  // namespace

OptionKeyDialogs::OptionKeyDialogs(PasswordOptions passwords, KeyOptions keys, TerminalReport& report,
                                   ProgressLine& line)
    : m_passwords(std::move(passwords)), m_keys(std::move(keys)), m_report(report), m_progressLine(line) {}

std::optional<crypto::SecretString> OptionKeyDialogs::NextPassword(const std::string& prompt) {
  m_progressLine.Clear();
  std::optional<crypto::SecretString> password = m_passwords.Next(prompt);
  if (!password && !m_passwords.Interrupted())
    m_report.Fail(app::Error::Make(app::ErrorCode::BadArgument, m_passwords.Failure()));
  return password;
}
std::optional<crypto::SecretString> OptionKeyDialogs::AskPassword(const container::PasswordRequest& request) {
  return NextPassword("Password for " + request.caption + " (" + request.caseLabel + ")");
}
bool OptionKeyDialogs::RunDecryptKeyDialog(container::DecryptKeyRequest& dialog) {
  const bool trustee = !m_keys.trustees.empty();
  ++m_keyDialogRuns;
  // The flow asks again after a damaged key; the options have no other answer. A recipient
  // asked again after a wrong password takes the next of the lines read before the run.
  if (m_keyDialogRuns > (trustee ? m_keys.trustees.size() : std::max<std::size_t>(1, m_passwords.LinesRead())))
    return false;
  if (!m_ringLoaded && !m_keys.keyRing.empty()) {
    if (!dialog.LoadKeyRing(m_keys.keyRing)) return false;
    m_ringLoaded = true;
  }
  dialog.Prepare();
  if (dialog.keyRing.empty()) {
    m_report.Fail(app::Error::Make(app::ErrorCode::BadArgument, "no key ring: use --keyring or set DefaultKeyRing"));
    return false;
  }
  // The keys of the ring, line by line: a ring that cannot be read has no keys to offer, and
  // the dialog has told why.
  const std::vector<keys::KeyId>& ringIds = dialog.publicKeyIds;
  container::DropDownList& entries = trustee ? dialog.trusteeList : dialog.recipientList;
  const std::vector<keys::KeyId>& entryIds = trustee ? dialog.trusteeIds : dialog.recipientIds;
  const std::string& typed = trustee ? m_keys.trustees[m_keyDialogRuns - 1] : m_keys.keyId;
  int entry = -1;
  if (!typed.empty()) {
    // The options' key IDs were checked before the run.
    if (const std::optional<keys::KeyIdPattern> wanted = keys::KeyIdPattern::Parse(typed))
      entry = FindKey(entryIds, *wanted);
  } else if (entries.HasSelection() && FindKey(ringIds, entryIds[static_cast<std::size_t>(entries.itemIndex)]) >= 0) {
    entry = entries.itemIndex;  // the preferred entry (DefaultKeyID), whose key is in the ring
  } else {
    for (std::size_t i = 0; i < entryIds.size() && entry < 0; ++i)
      if (FindKey(ringIds, entryIds[i]) >= 0) entry = static_cast<int>(i);
    if (entry < 0) entry = entries.HasSelection() ? entries.itemIndex : -1;
  }
  if (entry < 0) {
    const std::string named = typed.empty() ? entries.Selected() : typed;
    m_report.Fail(
        app::Error::Make(app::ErrorCode::KeyMismatch,
                         "key " + named + " is not " + (trustee ? "a trustee" : "a recipient") + " of this container"));
    return false;
  }
  entries.itemIndex = entry;
  const int line = FindKey(ringIds, entryIds[static_cast<std::size_t>(entry)]);
  if (line >= 0) dialog.publicKeys.itemIndex = line;

  std::optional<crypto::SecretString> password = NextPassword("Password for key " + entries.Selected());
  if (!password) return false;
  dialog.password = std::move(*password);
  return trustee ? dialog.DecryptAsTrustee() : dialog.DecryptAsRecipient();
}
void OptionKeyDialogs::RunKeySelectionDialog(keys::KeySelectionRequest& dialog) {
  if (!m_keys.verifyRing.empty()) dialog.SelectKeyRing = m_keys.verifyRing;
  const std::string wanted = m_keys.verifyKey.empty() ? dialog.SelectKeyID : m_keys.verifyKey;
  dialog.Prepare();
  if (dialog.SelectKeyRing.empty() || wanted.empty()) {
    m_report.Fail(
        app::Error::Make(app::ErrorCode::BadArgument,
                         "no signer's key: use --verify-with RING:KEYID, set the default key, or give --no-verify"));
    dialog.itemIndex = -1;
  } else {
    dialog.itemIndex = -1;
    // The last key that matches, as the dialog preselects the last equal one.
    if (const std::optional<keys::KeyIdPattern> pattern = keys::KeyIdPattern::Parse(wanted))
      for (std::size_t i = 0; i < dialog.ids.size(); ++i)
        if (pattern->Matches(dialog.ids[i])) dialog.itemIndex = static_cast<int>(i);
    if (dialog.itemIndex < 0 && !dialog.lines.empty())
      m_report.Fail(app::Error::Make(
          app::ErrorCode::UnknownKey,
          "key " + wanted + " is not in " + Quoted(std::filesystem::path(dialog.SelectKeyRing).filename().string())));
  }
  dialog.Accept();
}

}  // namespace tamrel::cli
