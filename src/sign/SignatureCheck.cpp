// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of a signature check.
#include "sign/SignatureCheck.h"

#include <algorithm>
#include <array>
#include <memory>

#include "crypto/BigNum.h"
#include "crypto/BigPower.h"

namespace tamrel::sign {

namespace {

// Q, r, s and H are 160-bit numbers: five 32-bit words each.
constexpr std::size_t kValueWords = 5;  // 160 bits
// The first exponentiation moves the meter over 0..67 and the second over 67..100 (67 + 33).
constexpr std::uint8_t kFirstSpan = 67;
constexpr std::uint8_t kSecondSpan = 33;

crypto::BigNum NumberOf(const SignatureNumber& bytes) { return crypto::BigNumFromBytes(bytes.data(), bytes.size()); }

// The step callback holds the window by reference, so the returned progress must not outlive that
// window. The callback returns true to stop, and a call without a meter value only polls Cancel.
crypto::BigPowerProgress MeterFrom(app::BigNumProgressWindow& window, std::uint8_t base, std::int32_t span) {
  crypto::BigPowerProgress progress;
  progress.ShowProgress = true;
  progress.ProgressBase = base;
  progress.ProgressSpan = span;
  progress.step = [&window](std::optional<int> meter) {
    if (meter) window.SetMeter(*meter);
    return window.CancelRequested();
  };
  return progress;
}

}  // namespace

std::optional<std::string> UnusableKeyText(const keys::TPubKeyRecord& key) {
  const std::string prefix = "Key " + keys::KeyIdString(key) + " cannot be used to verify: ";
  if (!key.ValidKeySize()) return prefix + "its record names an unknown key size.";
  // ValidKeySize must be tested first: for an invalid size class Words() is 0, and the index would
  // wrap around. With a valid class the top word is word 15, 31 or 47.
  if (key.P()[key.Words() - 1] == 0) return prefix + "its prime P in the record is damaged.";
  // The reductions below divide by P and by Q, and they need the top word of each divisor to be
  // nonzero.
  if (NumberOf(key.Q())[kValueWords - 1] == 0) return prefix + "its subgroup order Q in the record is damaged.";
  return std::nullopt;
}

CheckResult CheckSignatureValue(const keys::TPubKeyRecord& key, const SignatureNumber& r, const SignatureNumber& s,
                                const crypto::ShaDigestBytes& H, const std::string& detail, app::Interaction& ui) {
  CheckResult result;
  // The record is tested again so that no caller can run the arithmetic on a damaged record. This
  // path shows no message.
  if (UnusableKeyText(key)) {
    result.status = CheckStatus::UnusableKey;
    return result;
  }
  const std::size_t d = key.Words();
  const crypto::BigNum P = key.P();
  const crypto::BigNum Q = NumberOf(key.Q());
  const crypto::BigNum rNumber = NumberOf(r);
  const crypto::BigNum hNumber = crypto::BigNumFromBytes(H.data(), H.size());

  // The window stays open through both exponentiations and closes when the unique_ptr is destroyed
  // on return.
  const std::unique_ptr<app::BigNumProgressWindow> window = ui.ShowBigNumProgress(kVerifyCaption, detail);

  // The full 320-bit product: the exponent is not reduced modulo Q.
  crypto::BigNum t{};
  // Two 5-word factors give a 10-word product. If r and H are both near 2^160, t is close to
  // 2^320.
  crypto::BigMul(t.data(), rNumber.data(), hNumber.data(), 2 * kValueWords, kValueWords, kValueWords);

  // The window's flag is tested again between the two, so that a Cancel pressed during the
  // first one's last step still keeps the second from starting.
  crypto::BigNum A{};
  crypto::BigPowerStatus status = crypto::BigModPower(A, key.Y(), t, P, d, MeterFrom(*window, 0, kFirstSpan));
  if (status == crypto::BigPowerStatus::Done && window->CancelRequested()) status = crypto::BigPowerStatus::Cancelled;
  crypto::BigNum B{};
  if (status == crypto::BigPowerStatus::Done)
    status = crypto::BigModPower(B, key.G(), NumberOf(s), P, d, MeterFrom(*window, kFirstSpan, kSecondSpan));
  if (status != crypto::BigPowerStatus::Done) {
    // BadModulus cannot come after UnusableKeyText passed; it is mapped for completeness.
    result.status = status == crypto::BigPowerStatus::Cancelled ? CheckStatus::Cancelled : CheckStatus::UnusableKey;
    return result;
  }

  std::array<std::uint32_t, crypto::BigDoubleWords> product{};
  // A and B are each below P, so their product fits in 2·d words. Reducing it by P leaves d words,
  // and reducing that by Q leaves a value below Q, which fits in the low 5 words copied out below.
  crypto::BigMul(product.data(), A.data(), B.data(), 2 * d, d, d);
  crypto::BigMod(product.data(), P.data(), 2 * d, d);
  crypto::BigMod(product.data(), Q.data(), d, kValueWords);
  crypto::BigNum v{};
  std::copy_n(product.begin(), kValueWords, v.begin());
  // v is written in the byte order of SignatureNumber, so Authentic can compare it with r byte for
  // byte.
  crypto::BigNumToBytes(v, result.v.data(), result.v.size());
  result.status = CheckStatus::Completed;
  return result;
}

}  // namespace tamrel::sign
