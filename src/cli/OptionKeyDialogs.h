// SPDX-License-Identifier: GPL-3.0-or-later
// The password and key dialogs answered from the options: each password asked is the next from
// the password source; the recipient or trustee dialog takes --keyring, --key and --trustee;
// the signer's key dialog takes --verify-with. Keys are chosen by their KeyId, never by the text
// of a list's line. A dialog the options cannot answer is a failure of the tool's own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/PasswordSource.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalReport.h"
#include "container/ContainerDialogs.h"
#include "keys/KeyRingDialogs.h"

namespace tamrel::cli {

// What the options say about keys for public-key containers.
struct KeyOptions {
  std::string keyRing;                // --keyring; empty: the DefaultKeyRing setting
  std::string keyId;                  // --key; empty: a recipient whose key is in the ring
  std::vector<std::string> trustees;  // --trustee, in order
  // Signed containers: --verify-with RING:KEYID; empty: the default key settings.
  std::string verifyRing;
  std::string verifyKey;
  bool noVerify = false;  // --no-verify
};

class OptionKeyDialogs {
 public:
  OptionKeyDialogs(PasswordOptions passwords, KeyOptions keys, TerminalReport& report, ProgressLine& line);

  const KeyOptions& Keys() const { return m_keys; }

  std::optional<crypto::SecretString> AskPassword(const container::PasswordRequest& request);
  bool RunDecryptKeyDialog(container::DecryptKeyRequest& dialog);
  void RunKeySelectionDialog(keys::KeySelectionRequest& dialog);

 private:
  std::optional<crypto::SecretString> NextPassword(const std::string& prompt);

  PasswordSource m_passwords;
  KeyOptions m_keys;
  TerminalReport& m_report;
  ProgressLine& m_progressLine;
  std::size_t m_keyDialogRuns = 0;
  bool m_ringLoaded = false;
};

}  // namespace tamrel::cli
