// SPDX-License-Identifier: GPL-3.0-or-later
// Recipient and trustee entries with GMP; trustee shares over GF(257).
#include "forge/KeyEntryForge.h"

#include <gmp.h>

#include <cassert>

#include "crypto/BigNum.h"
#include "crypto/ByteOrder.h"
#include "crypto/SecureWipe.h"
#include "crypto/Sha.h"
#include "forge/Mpz.h"

namespace tamrel::forge {

namespace {

constexpr unsigned kField = 257;

// Goes through the fixed-size byte form that BigNumToBytes gives, read least significant byte
// first.
void FromBigNum(mpz_ptr out, const crypto::BigNum& value) {
  std::uint8_t bytes[crypto::BigNumBytes];
  crypto::BigNumToBytes(value, bytes, sizeof bytes);
  FromLittleEndian(out, bytes, sizeof bytes);
}

// The low `length` bytes of value, least significant first.
std::vector<std::uint8_t> ToLittleEndian(mpz_ptr value, std::size_t length) {
  // The vector is zero-filled to length before the export, so a smaller value is padded with zero
  // high bytes. The assert rules out values that would overrun it.
  assert(mpz_sizeinbase(value, 256) <= length);
  std::vector<std::uint8_t> bytes(length, 0);
  mpz_export(bytes.data(), nullptr, -1, 1, 0, 0, value);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> ForgeKeyEntry(const keys::TPubKeyRecord& key, const std::uint8_t* secret, std::size_t n,
                                        std::mt19937_64& random) {
  assert(key.ValidKeySize() && n <= 20);
  // Four bytes per word of the key; this is the width both the ephemeral value and the hashed
  // shared value are written at.
  const std::size_t numberBytes = 4u * key.Words();
  Mpz y, g, p, q, k, ephemeral, shared;
  FromBigNum(y.get(), key.Y());
  FromBigNum(g.get(), key.G());
  FromBigNum(p.get(), key.P());
  const std::array<std::uint8_t, 20> qBytes = key.Q();
  FromLittleEndian(q.get(), qBytes.data(), qBytes.size());

  // k in [1, q-1], from 20 random bytes.
  std::uint8_t kBytes[20];
  for (std::uint8_t& b : kBytes) b = static_cast<std::uint8_t>(random());
  FromLittleEndian(k.get(), kBytes, sizeof kBytes);
  // q is reduced to q-1 in place and never used as q again. k mod (q-1) plus 1 lands in [1, q-1]:
  // q = 11 and raw bytes worth 37 give 37 mod 10 + 1 = 8. If q-1 is not positive, the raw value
  // plus 1 is used.
  mpz_sub_ui(q.get(), q.get(), 1);
  if (mpz_sgn(q.get()) > 0) mpz_mod(k.get(), k.get(), q.get());
  mpz_add_ui(k.get(), k.get(), 1);
  crypto::SecureWipe(kBytes, sizeof kBytes);

  mpz_powm(ephemeral.get(), g.get(), k.get(), p.get());
  mpz_powm(shared.get(), y.get(), k.get(), p.get());
  std::vector<std::uint8_t> sharedBytes = ToLittleEndian(shared.get(), numberBytes);
  // The shared value is hashed at the fixed width, so its leading zero bytes count. The 20-byte
  // digest bounds n at 20.
  const crypto::ShaDigestBytes mask = crypto::Sha::Digest(sharedBytes);
  crypto::SecureWipe(sharedBytes.data(), sharedBytes.size());

  std::vector<std::uint8_t> entry(5 + n);
  entry[0] = key.KeySize();
  crypto::Store32Le(&entry[1], key.KeyID());
  // Only the first n mask bytes are used.
  for (std::size_t i = 0; i < n; ++i) entry[5 + i] = static_cast<std::uint8_t>(secret[i] ^ mask[i]);
  const std::vector<std::uint8_t> ephemeralBytes = ToLittleEndian(ephemeral.get(), numberBytes);
  entry.insert(entry.end(), ephemeralBytes.begin(), ephemeralBytes.end());
  return entry;
}

std::vector<std::array<std::uint8_t, 20>> ShareSecret(const std::array<std::uint8_t, 20>& secret, std::size_t count,
                                                      std::size_t threshold, std::mt19937_64& random) {
  assert(count <= 255);
  std::vector<std::array<std::uint8_t, 20>> shares(count);
  // Thresholds 0 and 1 both give degree 0, so every share equals the secret byte.
  const std::size_t degree = threshold > 0 ? threshold - 1 : 0;
  std::vector<unsigned> coefficients(degree + 1);
  std::vector<unsigned> values(count);
  for (std::size_t i = 0; i < secret.size(); ++i) {
    coefficients[0] = secret[i];
    for (bool fits = false; !fits;) {
      // Coefficients are drawn in [0, 256]; a retry redraws all of them but keeps the constant
      // term.
      for (std::size_t c = 1; c <= degree; ++c) coefficients[c] = static_cast<unsigned>(random() % kField);
      fits = true;
      for (std::size_t t = 0; t < count; ++t) {
        const unsigned x = static_cast<unsigned>(t + 1);
        unsigned value = 0;  // Horner, highest coefficient first
        // Reducing at each step keeps value below 257, so value * x stays far inside unsigned
        // range. Example: byte 200, threshold 2 and coefficient 100 give 300 mod 257 = 43 for x =
        // 1 and 400 mod 257 = 143 for x = 2.
        for (std::size_t c = degree + 1; c-- > 0;) value = (value * x + coefficients[c]) % kField;
        values[t] = value;
        // A share of 256 cannot be stored in a byte, so the whole polynomial for this byte is
        // redrawn. count <= 255 keeps every x nonzero and distinct modulo 257.
        fits = fits && value < 256;
      }
    }
    for (std::size_t t = 0; t < count; ++t) shares[t][i] = static_cast<std::uint8_t>(values[t]);
  }
  crypto::SecureWipe(coefficients.data(), coefficients.size() * sizeof(unsigned));
  return shares;
}

}  // namespace tamrel::forge
