// SPDX-License-Identifier: GPL-3.0-or-later
// Session key recovery: the private-key and public-key procedures and the check value test.
#include "container/SessionKeyRecovery.h"

#include <optional>
#include <string>
#include <vector>

#include "container/Container.h"
#include "container/ContainerDialogs.h"
#include "crypto/BigPower.h"
#include "crypto/ByteOrder.h"
#include "crypto/SecureWipe.h"
#include "crypto/Sha.h"
#include "crypto/Trustee.h"

namespace tamrel::container {

namespace {

using KeyBytes = std::array<std::uint8_t, 20>;

// A 20-byte secret (digest, share, session key) wiped when it goes out of scope.
struct SecretBytes {
  // Copying is deleted so the secret cannot be duplicated into an object this destructor would not
  // wipe; assigning `.bytes` from one SecretBytes to another still copies the array, and both
  // copies are wiped.
  KeyBytes bytes{};
  SecretBytes() = default;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { crypto::SecureWipeObject(bytes); }
};

// A BigNum secret (private exponent, shared value) wiped when it goes out of scope.
struct SecretNumber {
  // Copying is deleted for the same reason as in SecretBytes; `value` is wiped when the holder
  // leaves scope, on every return path.
  crypto::BigNum value{};
  SecretNumber() = default;
  SecretNumber(const SecretNumber&) = delete;
  SecretNumber& operator=(const SecretNumber&) = delete;
  ~SecretNumber() { crypto::SecureWipeObject(value); }
};

// Shows the error and returns it.
app::Status Fail(app::Interaction& ui, app::Error error) {
  ui.ShowError(error);
  return error;
}

// Both messages carry WrongKey, the one code Run treats as worth asking again; `trustees` only
// picks the wording.
app::Error WrongPassword(bool trustees) {
  return trustees
             ? app::Error::Make(app::ErrorCode::WrongKey, app::MessageId::TrusteePasswordIncorrect,
                                "At least 1 trustee password was incorrect")
             : app::Error::Make(app::ErrorCode::WrongKey, app::MessageId::PasswordIncorrect, "Password is incorrect");
}

// Reinterprets the string's characters in place as bytes for hashing; no copy of the password is
// made here.
const std::uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// SHA-1 of the password and the KeyID most significant byte first, as a little-endian number
// below 2^159.
void PrivateExponent(const crypto::SecretString& password, std::uint32_t keyId, crypto::BigNum& x) {
  crypto::Sha sha;
  sha.Update({Bytes(password.str()), password.str().size()});
  std::uint8_t id[4];
  // Store32Be puts the most significant byte first, so a KeyID of 0x01020304 is hashed as the
  // bytes 01 02 03 04.
  crypto::Store32Be(id, keyId);
  sha.Update({id, sizeof id});
  const crypto::ShaDigestBytes digest = sha.Final();
  x = crypto::BigNumFromBytes(digest.data(), digest.size());
  // The 20 digest bytes fill words 0..4 little-endian, byte 0 lowest, so word 4 holds the top 32
  // bits; clearing bit 31 there leaves x below 2^159.
  x[4] &= 0x7FFFFFFFu;
}

std::string DamagedKeyText(const std::string& keyId) {
  return "Public key " + keyId + " is damaged: its prime does not fit its key size.";
}

}  // namespace

app::Status RecoverSessionKey(Container& container, DecryptKeyRequest& dialog, app::Interaction& ui,
                              ContainerDialogs& dialogs, int passwordTries) {
  return SessionKeyRecovery(container, dialog, ui, dialogs, passwordTries).Run();
}

app::Status SessionKeyRecovery::Run() {
  // With passwordTries 3 the procedure runs at most three times. A passwordTries of 1 or below
  // returns the first result, because tries starts at 1. Success, Cancelled, Corrupt and Internal
  // all return at once.
  for (int tries = 1;; ++tries) {
    app::Status recovered =
        m_container.format.form == HeaderForm::PrivateKey ? PrivateKeyProcedure() : PublicKeyProcedure();
    // A mistyped password is told, then asked for again; trustees start their round afresh.
    if (recovered || recovered.error().code != app::ErrorCode::WrongKey || tries >= m_passwordTries) return recovered;
  }
}

app::Status SessionKeyRecovery::PrivateKeyProcedure() {
  const ContainerHeader& header = m_container.header;
  std::optional<crypto::SecretString> password = m_dialogs.AskPassword(
      {m_container.displayName, header.caseSensitive ? "Case sensitivity is ON" : "Case sensitivity is OFF"});
  if (!password) return app::Error::Cancel();

  // Only the ASCII letters: other 8-bit characters are used as typed.
  if (!header.caseSensitive) {
    for (char& c : password->str())
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }

  // The session key is SHA-1 of the password bytes followed by the header's salt. The password is
  // wiped as soon as it has been hashed, before the check.
  crypto::Sha sha;
  sha.Update({Bytes(password->str()), password->str().size()});
  sha.Update(header.salt);
  crypto::ShaDigestBytes sessionKey = sha.Final();
  password->Wipe();

  // The keys go into a local cipher, so the container's cipher and sessionKeyReady are left
  // untouched on a wrong password. The container takes a copy only after the check value matches.
  SessionCipher candidate;
  candidate.LoadPrivateKeyForm(m_container.format, sessionKey);
  // The digest is wiped right after LoadPrivateKeyForm, which has already taken what it needs from
  // it.
  crypto::SecureWipeObject(sessionKey);
  if (!candidate.CheckValueMatches(header.headerIV, header.checkValue)) return Fail(m_ui, WrongPassword(false));
  m_container.cipher = candidate;
  m_container.sessionKeyReady = true;
  return app::Ok();
}

app::Status SessionKeyRecovery::PublicKeyProcedure() {
  const ContainerHeader& header = m_container.header;
  m_dialog.caption = "Decrypt " + m_container.displayName;
  crypto::Trustee shares;  // wiped when the recovery ends, however it ends
  shares.clearSelected();
  // Counts the distinct trustee shares decrypted in this call. Duplicates and damaged records are
  // never counted.
  std::size_t decrypted = 0;
  SecretBytes sessionKey;
  // Declared outside the loop, so the final check value message knows whether the last round was a
  // trustee round.
  DecryptMode mode = DecryptMode::Recipient;

  for (;;) {
    if (!m_dialogs.RunDecryptKeyDialog(m_dialog)) return app::Error::Cancel();
    const crypto::SecretString password = m_dialog.TakePassword();

    mode = m_dialog.decryptMode;
    const std::vector<KeyEntry>& entries =
        mode == DecryptMode::Recipient ? m_container.recipients : m_container.trustees;
    const int index = m_dialog.SelectedEntry();
    // An index outside the chosen list returns Internal without going through Fail, so no message
    // is shown for it.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
      return app::Error::Make(app::ErrorCode::Internal,
                              "The decrypt key dialog lists the entries of another container.");
    const KeyEntry& entry = entries[static_cast<std::size_t>(index)];
    // Slot 0 of TrusteeShares is where the combined key is read from at the end, so trustee entry
    // k is stored at k + 1; the first trustee (index 0) goes to slot 1.
    const std::size_t position = static_cast<std::size_t>(index) + 1;

    if (mode == DecryptMode::Trustee) {
      // The dialog refuses these already; a dialog filled for another container must not loop.
      if (!DecryptKeyRequest::ThresholdReachable(header.threshold, m_container.trustees.size())) {
        return Fail(m_ui, app::Error::Make(app::ErrorCode::Corrupt, app::MessageId::TrusteeThresholdUnreachable,
                                           DecryptKeyRequest::UnreachableThresholdText(header.threshold,
                                                                                       m_container.trustees.size())));
      }
      // A trustee selected twice is reported and the dialog opens again. The count does not grow,
      // so one trustee cannot supply two of the threshold's shares.
      if (shares.TrusteeSelected[position]) {
        m_ui.ShowError(app::MessageId::TrusteeAlreadySelected,
                       "Trustee key " + entry.KeyIdString() + " was already selected.");
        continue;
      }
    }

    // Declared inside the loop, so the unmasked bytes are wiped at the end of every pass,
    // including passes that continue.
    SecretBytes unmasked;
    const Unmasked outcome = UnmaskEntry(entry, password, unmasked.bytes);
    if (outcome == Unmasked::Cancelled) return app::Error::Cancel();
    // Damaged has already shown its message in UnmaskEntry; the dialog opens again so another key
    // can be chosen.
    if (outcome == Unmasked::Damaged) continue;

    if (mode == DecryptMode::Recipient) {
      // Shares decrypted in earlier rounds are not needed any more.
      sessionKey.bytes = unmasked.bytes;
      break;
    }
    shares.TrusteeShares[position] = unmasked.bytes;
    shares.TrusteeSelected[position] = true;
    ++decrypted;
    // With a threshold of 3, the third distinct share triggers CombineShares(3), and the session
    // key is read from slot 0. Until then the count is shown, for example "2 of 3".
    if (decrypted == header.threshold) {
      shares.CombineShares(header.threshold);
      sessionKey.bytes = shares.TrusteeShares[0];
      break;
    }
    m_ui.ShowInformation(app::MessageId::TrusteeSharesSoFar,
                         std::to_string(decrypted) + " of " + std::to_string(header.threshold) +
                             " trustee shares required have been decrypted so far.");
  }

  // As in the private-key form, the candidate is tested before it replaces the container's cipher.
  // A trustee round that ends in a mismatch gets the trustee wording.
  SessionCipher candidate;
  candidate.LoadPublicKeyForm(m_container.format, sessionKey.bytes);
  if (!candidate.CheckValueMatches(header.headerIV, header.checkValue))
    return Fail(m_ui, WrongPassword(mode == DecryptMode::Trustee));
  m_container.cipher = candidate;
  m_container.sessionKeyReady = true;
  return app::Ok();
}

SessionKeyRecovery::Unmasked SessionKeyRecovery::UnmaskEntry(const KeyEntry& entry,
                                                             const crypto::SecretString& password, KeyBytes& out) {
  const std::string keyId = entry.KeyIdString();
  const keys::TPubKeyRecord& key = m_dialog.selectedKey;
  // A damaged key ring must not feed a guessed length or a short prime into the arithmetic.
  if (entry.KeySize > 2 || key.KeySize() != entry.KeySize) {
    m_ui.ShowError(app::MessageId::KeyRecordUnusable, DamagedKeyText(keyId));
    return Unmasked::Damaged;
  }
  const std::size_t bits = std::size_t{512} * (entry.KeySize + 1u);
  // The bit count fixes the words used: 512 bits gives 16 words, 1536 bits gives 48.
  const std::size_t words = bits / 32;
  const crypto::BigNum modulus = key.P();
  // The top word of the prime must be non-zero so that the prime really fills `words` words. A
  // zero top word would also be a divisor the long division does not accept.
  if (modulus[words - 1] == 0) {
    m_ui.ShowError(app::MessageId::KeyRecordUnusable, DamagedKeyText(keyId));
    return Unmasked::Damaged;
  }

  SecretNumber x;
  PrivateExponent(password, entry.KeyID, x.value);

  SecretNumber shared;
  crypto::BigPowerStatus status;
  {
    const auto window =
        m_ui.ShowBigNumProgress(m_dialog.decryptMode == DecryptMode::Recipient ? "Decrypting private session key"
                                                                               : "Decrypting trustee key share",
                                "Public Key ID = " + keyId);
    crypto::BigPowerProgress progress;
    progress.ShowProgress = true;
    progress.ProgressBase = 0;
    progress.ProgressSpan = 100;
    // A meter value, when given, moves the window's meter. The return value reports whether cancel
    // was requested, and a Cancelled status ends the whole recovery.
    progress.step = [&window](std::optional<int> meter) {
      if (meter) window->SetMeter(*meter);
      return window->CancelRequested();
    };
    // shared = ephemeral^x mod P, computed over `words` 32-bit words.
    status = crypto::BigModPower(shared.value, entry.ephemeral, x.value, modulus, words, progress);
  }
  if (status == crypto::BigPowerStatus::Cancelled) return Unmasked::Cancelled;
  if (status == crypto::BigPowerStatus::BadModulus) {
    m_ui.ShowError(app::MessageId::KeyRecordUnusable, DamagedKeyText(keyId));
    return Unmasked::Damaged;
  }

  std::array<std::uint8_t, crypto::BigNumBytes> sharedBytes{};
  // The shared value is written little-endian, bits/8 bytes long (128 bytes for a 1024-bit key).
  // The SHA-1 of exactly these bytes is the mask.
  crypto::BigNumToBytes(shared.value, sharedBytes.data(), bits / 8);
  SecretBytes mask;
  mask.bytes = crypto::Sha::Digest({sharedBytes.data(), bits / 8});
  crypto::SecureWipeObject(sharedBytes);
  // Slot bytes beyond the cipher's key length are zero, so they keep the digest's bytes.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(mask.bytes[i] ^ entry.masked[i]);
  return Unmasked::Done;
}

}  // namespace tamrel::container
