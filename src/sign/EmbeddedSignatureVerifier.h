// SPDX-License-Identifier: GPL-3.0-or-later
// Signature verification of a signed TMR container: choosing the signer's key in the key
// selection dialog before the decryption run (SelectSignerKey), and checking the container's
// r and s against the digest of all plaintext after it (VerifyEmbeddedSignature).
#pragma once

#include "app/Interaction.h"
#include "app/Settings.h"
#include "container/EmbeddedSignatureCheck.h"
#include "keys/KeyRingDialogs.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::sign {

inline constexpr const char* kSelectSignerCaption = "Select signer's public key";
// The signer dialog's way out: the files are decrypted, and the end says they were not verified.
inline constexpr const char* kDontVerify = "Don't Verify";

class EmbeddedSignatureVerifier : public container::EmbeddedSignatureCheck {
 public:
  EmbeddedSignatureVerifier(app::SettingsState& settings, app::Interaction& ui, keys::KeyDialogs& dialogs)
      : m_settings(settings), m_ui(ui), m_dialogs(dialogs) {}

  // The selection dialog opens on DefaultKeyRing with the signer's key preselected where the
  // ring holds it, else DefaultKeyID; the record at the picked position of the key ring the
  // dialog ends on goes into SelectedPubKey. False, without a message of its own, when no key
  // was picked or the record cannot be read.
  bool SelectSignerKey(const std::string& signerKeyId, std::uint8_t& keySize, std::uint32_t& keyId) override;

  // Checks the block's r and s against the digest (ShaDigest order) with SelectedPubKey and
  // shows "VERIFIED: Signature is authentic." or "ERROR: Signature is invalid."; nothing after
  // a Cancel. A damaged key record gets an error instead of a verdict.
  container::SignatureResult VerifyEmbeddedSignature(const container::SignatureBlock& block,
                                                     const std::array<std::uint8_t, 20>& digest) override;

  keys::TPubKeyRecord SelectedPubKey;

 private:
  app::SettingsState& m_settings;
  app::Interaction& m_ui;
  keys::KeyDialogs& m_dialogs;
};

}  // namespace tamrel::sign
