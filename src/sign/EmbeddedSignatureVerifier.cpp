// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the signer's key of a signed container and checking its signature.
#include "sign/EmbeddedSignatureVerifier.h"

#include "keys/KeyRingFile.h"
#include "keys/KeySelectionRequest.h"
#include "sign/SignatureCheck.h"

namespace tamrel::sign {

// Both out-parameters and SelectedPubKey are written only when true is returned; on either false
// path all three keep the values they had before the call.
bool EmbeddedSignatureVerifier::SelectSignerKey(const std::string& signerKeyId, std::uint8_t& keySize,
                                                std::uint32_t& keyId) {
  keys::KeySelectionRequest dialog(m_settings, m_ui);
  dialog.SelectKeyRing = m_settings.DefaultKeyRing;
  dialog.SelectKeyID = m_settings.DefaultKeyID;
  dialog.preferredKeyID = signerKeyId;
  dialog.caption = kSelectSignerCaption;
  dialog.cancelText = kDontVerify;
  m_dialogs.RunKeySelectionDialog(dialog);

  // A negative position means the dialog ended without a picked key, for example through the
  // "Don't Verify" button.
  const int position = dialog.PickedPosition();
  if (position < 0) return false;
  // The dialog may have switched key rings: its ring at the end is the one to read.
  const auto record = keys::ReadKeyRecord(dialog.SelectKeyRing, static_cast<std::size_t>(position));
  if (!record) return false;
  SelectedPubKey = *record;
  // The size class and key ID come from the record actually read, so the caller learns which key
  // was chosen even when it is not the key named by signerKeyId.
  keySize = SelectedPubKey.KeySize();
  keyId = SelectedPubKey.KeyID();
  return true;
}

container::SignatureResult EmbeddedSignatureVerifier::VerifyEmbeddedSignature(
    const container::SignatureBlock& block, const std::array<std::uint8_t, 20>& digest) {
  // The check runs here as well, so that a damaged record gets a shown Corrupt error and an
  // Unusable verdict; CheckSignatureValue alone would refuse it without any message.
  if (const auto unusable = UnusableKeyText(SelectedPubKey)) {
    app::Error error = app::Error::Make(app::ErrorCode::Corrupt, app::MessageId::KeyRecordUnusable, *unusable);
    m_ui.ShowError(error);
    return {container::SignatureVerdict::Unusable, std::move(error)};
  }
  const CheckResult result = CheckSignatureValue(SelectedPubKey, block.r, block.s, digest,
                                                 "Public Key ID = " + keys::KeyIdString(SelectedPubKey), m_ui);
  // Once the record has passed the check above, a status other than Completed comes from Cancel,
  // so no message is shown.
  if (result.status != CheckStatus::Completed) return {container::SignatureVerdict::Cancelled, std::nullopt};
  if (result.Authentic(block.r)) {
    m_ui.ShowInformation(app::MessageId::SignatureAuthentic, kAuthentic);
    return {container::SignatureVerdict::Authentic, std::nullopt};
  }
  app::Error invalid = app::Error::Make(app::ErrorCode::InvalidSignature, app::MessageId::SignatureInvalid, kInvalid);
  m_ui.ShowError(invalid);
  return {container::SignatureVerdict::Invalid, std::move(invalid)};
}

}  // namespace tamrel::sign
