// SPDX-License-Identifier: GPL-3.0-or-later
// Checking a signature value pair (r, s) against a digest with a public key: the two modular
// exponentiations under the big-number progress window, and the test that a key record is
// fit for that arithmetic at all.
#pragma once

#include <optional>
#include <string>

#include "app/Interaction.h"
#include "crypto/Sha.h"
#include "keys/PubKeyRecord.h"
#include "sign/SignatureText.h"

namespace tamrel::sign {

inline constexpr const char* kVerifyCaption = "Verifying signed document";
inline constexpr const char* kAuthentic = "VERIFIED: Signature is authentic.";
inline constexpr const char* kInvalid = "ERROR: Signature is invalid.";

enum class CheckStatus {
  Completed,
  Cancelled,    // Cancel in the progress window; v is meaningless
  UnusableKey,  // refused before any arithmetic (see UnusableKeyText)
};

struct CheckResult {
  CheckStatus status = CheckStatus::Cancelled;
  SignatureNumber v{};  // ((Y^(r·H) · G^s) mod P) mod Q, least significant byte first

  // Completed and v equals r in all 160 bits.
  bool Authentic(const SignatureNumber& r) const { return status == CheckStatus::Completed && v == r; }
};

// Why a record cannot take part in the check: a size class above 2, or a zero top word of P
// (of the words its size class uses) or of Q, which the reductions need. nullopt when usable.
std::optional<std::string> UnusableKeyText(const keys::TPubKeyRecord& key);

// t = r·H; A = Y^t mod P (meter 0..67); B = G^s mod P (meter 67..100); v = ((A·B) mod P) mod Q.
// H is the digest in ShaDigest order, which reads as the 160-bit number little-endian. The
// window (caption "Verifying signed document", the detail given) is open during the work;
// Cancel during either exponentiation ends it and skips the second. No message is shown.
CheckResult CheckSignatureValue(const keys::TPubKeyRecord& key, const SignatureNumber& r, const SignatureNumber& s,
                                const crypto::ShaDigestBytes& H, const std::string& detail, app::Interaction& ui);

}  // namespace tamrel::sign
