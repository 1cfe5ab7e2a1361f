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

  std::copy_n(sessionKey.begin(), m_pc1Key.size(), m_pc1Key.begin());
  std::copy_n(sessionKey.begin(), m_bfCast.CastKey.size(), m_bfCast.CastKey.begin());
  if (privateForm) {
    // The password digest's five 4-byte groups in reverse order, bytes within a group kept.
    for (std::size_t group = 0; group < 5; ++group)
      std::copy_n(sessionKey.begin() + 4 * (4 - group), 4, m_bfCast.BlowfishKey.begin() + 4 * group);
  } else {
    m_bfCast.BlowfishKey = sessionKey;
  }
  if (m_kind == Kind::Cascade) {
    const crypto::ShaDigestBytes digest = crypto::Sha::Digest(m_bfCast.BlowfishKey.data(), m_bfCast.BlowfishKey.size());
    std::copy_n(digest.begin(), m_bfCast.CastKey.size(), m_bfCast.CastKey.begin());
  }
  if (m_kind == Kind::Blowfish || m_kind == Kind::Cascade) m_bfCast.BlowfishInit(m_variant);
  if (m_kind == Kind::Cast || m_kind == Kind::Cascade) m_bfCast.CastInit();
}

ForgeCipher::~ForgeCipher() { crypto::SecureWipeObject(m_pc1Key); }

std::array<std::uint8_t, 2> ForgeCipher::CheckValue(const Iv& headerIv) {
  Start(headerIv);
  if (m_kind == Kind::Pc1) {
    for (int i = 0; i < kPc1Discard; ++i) m_pc1.Pc1NextByte();
    const std::uint8_t b0 = m_pc1.Pc1NextByte();
    return {b0, m_pc1.Pc1NextByte()};
  }
  std::uint8_t block[8] = {};
  Encrypt(block, sizeof block);
  return {block[7], block[6]};
}

void ForgeCipher::Start(const Iv& iv) {
  if (m_kind == Kind::Pc1) {
    std::copy_n(iv.begin(), 5, m_pc1.Pc1Key.begin());
    std::copy(m_pc1Key.begin(), m_pc1Key.end(), m_pc1.Pc1Key.begin() + 5);
    m_pc1.Pc1Init();
  } else {
    m_bfCast.CipherIV = iv;
  }
}

void ForgeCipher::Encrypt(std::uint8_t* data, std::size_t length) {
  assert(m_kind == Kind::Pc1 || length % 8 == 0);
  switch (m_kind) {
    case Kind::Pc1:
      m_pc1.Pc1Crypt(length, data);
      break;
    case Kind::Cast:
      m_bfCast.CastEncryptCBC(length, data);
      break;
    case Kind::Blowfish:
      m_bfCast.BlowfishEncryptCBC(m_variant, length, data);
      break;
    case Kind::Cascade:
      m_bfCast.CascadeEncryptCBC(length, data);
      break;
  }
}

}  // namespace tamrel::forge
