// SPDX-License-Identifier: GPL-3.0-or-later
// The cipher keys, check value and encryption runs of a forged container.
#include "forge/ForgeCipher.h"

#include <algorithm>
#include <cassert>

#include "crypto/Blowfish.h"
#include "crypto/SecureWipe.h"
#include "crypto/Sha.h"

namespace tamrel::forge {

namespace {
constexpr int kPc1Discard = 10000;  // keystream bytes dropped before the check value
}  // namespace

// Codes 3, 5 and 9 (the PC1 codes) carry 5 bytes, codes 6 and 10 (CAST) carry 16, and every other
// code carries the full 20. It does not check the 3..12 range the constructor asserts.
std::size_t ForgeCipher::KeyBytes(std::uint8_t formatCode) {
  switch (formatCode) {
    case 3:
    case 5:
    case 9:
      return 5;
    case 6:
    case 10:
      return 16;
    default:
      return 20;
  }
}

ForgeCipher::ForgeCipher(std::uint8_t formatCode, const SessionKey& sessionKey) {
  assert(formatCode >= 3 && formatCode <= 12);
  // Codes 3..8 are the private-key form and 9..12 the public-key form; only the private form
  // reorders the Blowfish key below.
  const bool privateForm = formatCode <= 8;
  m_variant = (formatCode == 3 || formatCode == 4) ? crypto::BlowfishGeneratedTables : crypto::BlowfishStandardTables;
  switch (formatCode) {
    case 3:
    case 5:
    case 9:
      m_kind = Kind::Pc1;
      break;
    case 6:
    case 10:
      m_kind = Kind::Cast;
      break;
    case 4:
    case 7:
    case 11:
      m_kind = Kind::Blowfish;
      break;
    default:
      m_kind = Kind::Cascade;
      break;
  }

  // The first five session key bytes are kept whatever the kind; Start joins them to the IV to key
  // PC1.
  std::copy_n(sessionKey.begin(), m_pc1Key.size(), m_pc1Key.begin());
  std::array<std::uint8_t, crypto::Blowfish::KeySize> blowfishKey;
  if (privateForm) {
    // The password digest's five 4-byte groups in reverse order, bytes within a group kept.
    for (std::size_t group = 0; group < 5; ++group)
      std::copy_n(sessionKey.begin() + 4 * (4 - group), 4, blowfishKey.begin() + 4 * group);
  } else {
    blowfishKey = sessionKey;
  }
  // For Cast the key is the session key itself, cut to the CAST key size. For Cascade it is the
  // SHA-1 digest of the Blowfish key, so code 8 hashes the reversed groups and code 12 hashes the
  // session key as given.
  crypto::ShaDigestBytes castKey = sessionKey;
  if (m_kind == Kind::Cascade) castKey = crypto::Sha::Digest(blowfishKey);
  if (m_kind == Kind::Blowfish || m_kind == Kind::Cascade) m_bfCast.SetBlowfishKey(blowfishKey, m_variant);
  if (m_kind == Kind::Cast || m_kind == Kind::Cascade)
    m_bfCast.SetCastKey(std::span(castKey).first<crypto::Cast::KeySize>());
  // The local key copies are wiped once the schedules are set.
  crypto::SecureWipeObject(blowfishKey);
  crypto::SecureWipeObject(castKey);
}

ForgeCipher::~ForgeCipher() { crypto::SecureWipeObject(m_pc1Key); }

std::array<std::uint8_t, 2> ForgeCipher::CheckValue(const Iv& headerIv) {
  // Start resets the run, so any run in progress is lost and data encryption needs its own Start
  // afterwards. For PC1 the keystream ends up 10002 bytes further on.
  Start(headerIv);
  if (m_kind == Kind::Pc1) {
    for (int i = 0; i < kPc1Discard; ++i) m_pc1.NextByte();
    const std::uint8_t b0 = m_pc1.NextByte();
    return {b0, m_pc1.NextByte()};
  }
  std::uint8_t block[8] = {};
  Encrypt(block, sizeof block);
  // For block ciphers the check is one all-zero block encrypted under the header IV, with its last
  // two bytes taken in reverse order: c0 = block[7], c1 = block[6].
  return {block[7], block[6]};
}

void ForgeCipher::Start(const Iv& iv) {
  if (m_kind == Kind::Pc1) {
    std::array<std::uint8_t, crypto::Pc1::KeySize> key;
    // The PC1 key is the first five IV bytes followed by the five stored session key bytes, so
    // each IV gives its own keystream.
    std::copy_n(iv.begin(), 5, key.begin());
    std::copy(m_pc1Key.begin(), m_pc1Key.end(), key.begin() + 5);
    m_pc1.SetKey(key);
    crypto::SecureWipeObject(key);
  } else {
    // Block kinds only take the IV here; later Encrypt calls chain from it.
    m_bfCast.CipherIV = iv;
  }
}

void ForgeCipher::Encrypt(std::uint8_t* data, std::size_t length) {
  // PC1 is a stream cipher and takes any length, while the block kinds work in CBC over whole
  // 8-byte blocks.
  assert(m_kind == Kind::Pc1 || length % 8 == 0);
  switch (m_kind) {
    case Kind::Pc1:
      m_pc1.Crypt({data, length});
      break;
    case Kind::Cast:
      m_bfCast.CastEncryptCBC({data, length});
      break;
    case Kind::Blowfish:
      m_bfCast.BlowfishEncryptCBC({data, length});
      break;
    case Kind::Cascade:
      m_bfCast.CascadeEncryptCBC({data, length});
      break;
  }
}

}  // namespace tamrel::forge
