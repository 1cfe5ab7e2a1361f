// SPDX-License-Identifier: GPL-3.0-or-later
// Signature verification through the Verify flow: any text as a signature file, the
// editor's text or the clipboard's, clear-signed or detached (over a fixed document), checked
// with the fixed signer's key or another key. Beside it, the check of a value pair itself
// against GMP: r, s and the digest taken from the input give the same v either way.
//
// Input: a flags byte (bits 0-1 source: disk file, editor, clipboard; bit 2: check with a key
// that is not the signer's), then the text.
#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInteraction.h"
#include "FuzzKeys.h"
#include "FuzzSupport.h"
#include "forge/Mpz.h"
#include "sign/SignatureCheck.h"
#include "sign/VerifyFlow.h"

namespace {

using namespace tamrel;
using fuzz::Check;

constexpr std::string_view kDocument = "document bytes";

// v = ((Y^(r*H) * G^s) mod P) mod Q with GMP.
sign::SignatureNumber ReferenceV(const keys::TPubKeyRecord& key, const std::uint8_t* r, const std::uint8_t* s,
                                 const std::uint8_t* h) {
  forge::Mpz p, q, g, y, rv, sv, hv, a, b;
  const crypto::BigNum pw = key.P(), gw = key.G(), yw = key.Y();
  forge::FromWords(p.get(), pw.data(), key.Words());
  forge::FromWords(g.get(), gw.data(), key.Words());
  forge::FromWords(y.get(), yw.data(), key.Words());
  const auto qBytes = key.Q();
  forge::FromLittleEndian(q.get(), qBytes.data(), qBytes.size());
  forge::FromLittleEndian(rv.get(), r, 20);
  forge::FromLittleEndian(sv.get(), s, 20);
  forge::FromLittleEndian(hv.get(), h, 20);
  mpz_mul(a.get(), rv.get(), hv.get());
  mpz_powm(a.get(), y.get(), a.get(), p.get());
  mpz_powm(b.get(), g.get(), sv.get(), p.get());
  mpz_mul(a.get(), a.get(), b.get());
  mpz_mod(a.get(), a.get(), p.get());
  mpz_mod(a.get(), a.get(), q.get());
  return forge::ToLittleEndian<20>(a.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int sourceBits = data[0] & 3;
  const keys::TPubKeyRecord& key = fuzz::FuzzKeys()[(data[0] & 4) != 0 ? fuzz::kRecipient : fuzz::kSigner].key.record;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  app::SettingsState settings;
  fuzz::FuzzInteraction ui;
  ui.files["Select a SIG file to verify"] = fuzz::WriteScratchFile("signature.sig", text).string();
  ui.files["Select signed file for verification"] = fuzz::WriteScratchFile("document", kDocument).string();
  app::TextBuffer editorText;
  sign::SignatureSource source = sign::SignatureSource::DiskFile;
  if (sourceBits == 1) {
    editorText.SetText(text);
    source = sign::SignatureSource::Editor;
  } else if (sourceBits == 2) {
    ui.clipboard = text;
    source = sign::SignatureSource::Clipboard;
  }
  sign::VerifyFlow command(settings, ui, editorText);
  const sign::VerifyOutcome outcome = command.VerifySignature(key, source, keys::CivilDate{2026, 1, 1}).outcome;
  Check(outcome != sign::VerifyOutcome::Cancelled, "the command ended as cancelled though nobody cancelled");

  if (size >= 61) {
    const std::uint8_t* r = data + 1;
    const std::uint8_t* s = data + 21;
    const std::uint8_t* h = data + 41;
    sign::SignatureNumber rn{}, sn{};
    crypto::ShaDigestBytes hn{};
    std::copy_n(r, 20, rn.begin());
    std::copy_n(s, 20, sn.begin());
    std::copy_n(h, 20, hn.begin());
    const sign::CheckResult result = sign::CheckSignatureValue(key, rn, sn, hn, "check", ui);
    Check(result.status == sign::CheckStatus::Completed, "the check did not complete");
    Check(result.v == ReferenceV(key, r, s, h), "v differs from GMP's");
  }
  return 0;
}
