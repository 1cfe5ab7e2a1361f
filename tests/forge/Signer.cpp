// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only signing with GMP.
#include "forge/Signer.h"

#include <gmp.h>

#include "forge/Mpz.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::forge {

namespace {

// 64 symbols, indexed by a 6-bit value.
constexpr std::string_view kAlphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The value must fit in 20 bytes; r and s are below q, and any unused high bytes stay zero.
std::array<std::uint8_t, 20> To20Bytes(mpz_ptr value) {
  std::array<std::uint8_t, 20> bytes{};
  std::size_t count = 0;
  mpz_export(bytes.data(), &count, -1, 1, 0, 0, value);
  return bytes;
}

}  // namespace

SignaturePair SignDigest(const ForgedKey& key, const crypto::ShaDigestBytes& digest, std::uint64_t seed) {
  const keys::TPubKeyRecord& record = key.record;
  const std::size_t words = record.Words();
  Mpz p, q, g, x, h, k, r, s;
  const crypto::BigNum pWords = record.P();
  const crypto::BigNum gWords = record.G();
  // p and g are read at the key's word count, q from its 20 bytes, and the digest as a
  // little-endian number.
  mpz_import(p.get(), words, -1, 4, 0, 0, pWords.data());
  mpz_import(g.get(), words, -1, 4, 0, 0, gWords.data());
  const auto qBytes = record.Q();
  FromLittleEndian(q.get(), qBytes.data(), qBytes.size());
  mpz_import(x.get(), key.x.size(), -1, 4, 0, 0, key.x.data());
  FromLittleEndian(h.get(), digest.data(), digest.size());

  gmp_randstate_t random;
  gmp_randinit_mt(random);
  gmp_randseed_ui(random, static_cast<unsigned long>(seed));
  // k is uniform in [1, q-1] (urandomm over [0, q-2], plus 1), and r = (g^k mod p) mod q; a zero r
  // is redrawn. The same seed gives the same k.
  do {
    mpz_sub_ui(k.get(), q.get(), 1);
    mpz_urandomm(k.get(), random, k.get());
    mpz_add_ui(k.get(), k.get(), 1);
    mpz_powm(r.get(), g.get(), k.get(), p.get());
    mpz_mod(r.get(), r.get(), q.get());
  } while (mpz_sgn(r.get()) == 0);
  gmp_randclear(random);

  mpz_mul(s.get(), x.get(), r.get());
  mpz_mul(s.get(), s.get(), h.get());
  mpz_sub(s.get(), k.get(), s.get());
  // mpz_mod leaves s in [0, q-1] even when k - x*r*h is negative.
  mpz_mod(s.get(), s.get(), q.get());
  return {To20Bytes(r.get()), To20Bytes(s.get())};
}

SignaturePair SignBytes(const ForgedKey& key, std::string_view bytes, std::uint64_t seed) {
  // SHA-1 over the bytes exactly as given.
  return SignDigest(key, crypto::Sha::Digest({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}),
                    seed);
}

std::string DataLine(const SignaturePair& pair) {
  // The 40 signature bytes plus two zero bytes make 14 whole 3-byte groups. Each group is written
  // as four symbols, most significant first, for 56 symbols in all.
  std::array<std::uint8_t, 42> bytes{};
  std::copy(pair.r.begin(), pair.r.end(), bytes.begin());
  std::copy(pair.s.begin(), pair.s.end(), bytes.begin() + 20);
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) line += kAlphabet[(group >> shift) & 63u];
  }
  return line;
}

std::vector<std::string> SignatureBlockLines(const std::string& keyIdString, const SignaturePair& pair) {
  return {"-----BEGIN TMRSIG30 " + keyIdString, DataLine(pair), "-----END TAMREL SIGNATURE-----"};
}

std::vector<std::string> ClearSign(const ForgedKey& key, const std::vector<std::string>& lines, std::uint64_t seed) {
  std::vector<std::string> text{"-----BEGIN TAMREL SIGNED MESSAGE-----"};
  text.insert(text.end(), lines.begin(), lines.end());
  // The signature covers the lines joined with JoinLines' default line end, not the header line.
  for (std::string& line : SignatureBlockLines(keys::KeyIdString(key.record), SignBytes(key, JoinLines(lines), seed)))
    text.push_back(std::move(line));
  return text;
}

std::vector<std::string> DetachedSignature(const ForgedKey& key, std::string_view document, std::uint64_t seed) {
  // The signature is over the document bytes exactly as given.
  return SignatureBlockLines(keys::KeyIdString(key.record), SignBytes(key, document, seed));
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string text;
  // Every line, the last included, is followed by lineEnd; an empty list gives an empty string.
  for (const std::string& line : lines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

}  // namespace tamrel::forge
