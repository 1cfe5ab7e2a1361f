// SPDX-License-Identifier: GPL-3.0-or-later
// The cipher of an open container.
#include "container/SessionCipher.h"

#include <algorithm>
#include <span>

#include "crypto/SecureWipe.h"
#include "crypto/Sha.h"

namespace tamrel::container {

namespace {
constexpr std::size_t kPc1Discard = 10000;
}

void SessionCipher::LoadPrivateKeyForm(const FormatInfo& format, const std::array<std::uint8_t, 20>& digest) {
  std::array<std::uint8_t, 20> reversedGroups{};
  // Reverses the order of the five 4-byte groups and keeps each group's bytes in order: group 0
  // takes digest bytes 16..19, group 4 takes bytes 0..3. The reversed form keys Blowfish, and the
  // digest as it stands keys the other ciphers.
  for (std::size_t g = 0; g < 5; ++g) std::copy_n(digest.begin() + 4 * (4 - g), 4, reversedGroups.begin() + 4 * g);
  LoadKeys(format, reversedGroups, digest);
  crypto::SecureWipeObject(reversedGroups);
}

SessionCipher::~SessionCipher() { crypto::SecureWipeObject(m_pc1Key); }

void SessionCipher::LoadPublicKeyForm(const FormatInfo& format, const std::array<std::uint8_t, 20>& sessionKey) {
  LoadKeys(format, sessionKey, sessionKey);
}

void SessionCipher::LoadKeys(const FormatInfo& format, const std::array<std::uint8_t, 20>& blowfishKey,
                             const std::array<std::uint8_t, 20>& keyBytes) {
  m_format = format;
  switch (format.cipher) {
    case CipherKind::Pc1:
      // PC1 keeps these 5 key bytes at positions 5..9. StartRun fills positions 0..4 from each IV,
      // so LoadKeys must come before it.
      std::copy_n(keyBytes.begin(), 5, m_pc1Key.begin() + 5);
      break;
    case CipherKind::Cast:
      m_blocks.SetCastKey(std::span(keyBytes).first<crypto::Cast::KeySize>());
      break;
    case CipherKind::Blowfish:
      m_blocks.SetBlowfishKey(blowfishKey, format.blowfishVariant);
      break;
    case CipherKind::Cascade: {
      // The cascade uses the standard Blowfish tables. For CAST it takes the first KeySize bytes
      // of the Sha digest of the Blowfish key, and that digest is wiped once the key is set.
      m_blocks.SetBlowfishKey(blowfishKey, crypto::BlowfishStandardTables);
      crypto::ShaDigestBytes castKey = crypto::Sha::Digest(blowfishKey);
      m_blocks.SetCastKey(std::span(castKey).first<crypto::Cast::KeySize>());
      crypto::SecureWipeObject(castKey);
      break;
    }
  }
}

bool SessionCipher::CheckValueMatches(const std::array<std::uint8_t, 8>& headerIV,
                                      const std::array<std::uint8_t, 2>& check) {
  if (m_format.cipher == CipherKind::Pc1) {
    StartRun(headerIV.data());
    // The check value is the two keystream bytes that follow the first 10000, with the key set
    // from the header IV.
    for (std::size_t i = 0; i < kPc1Discard; ++i) m_pc1.NextByte();
    const std::uint8_t b0 = m_pc1.NextByte();
    const std::uint8_t b1 = m_pc1.NextByte();
    return check[0] == b0 && check[1] == b1;
  }
  // Block ciphers: a zero block is encrypted in CBC under the header IV. Its last two bytes, in
  // reverse order, must equal the check bytes.
  std::array<std::uint8_t, 8> block{};
  m_blocks.CipherIV = headerIV;
  switch (m_format.cipher) {
    case CipherKind::Cast:
      m_blocks.CastEncryptCBC(block);
      break;
    case CipherKind::Blowfish:
      m_blocks.BlowfishEncryptCBC(block);
      break;
    default:
      m_blocks.CascadeEncryptCBC(block);
      break;
  }
  return check[0] == block[7] && check[1] == block[6];
}

std::array<std::uint8_t, 8> SessionCipher::ChainAfter(const std::uint8_t* block) const {
  std::array<std::uint8_t, 8> iv{};
  // Blowfish with a nonzero variant keeps the block's bytes as they are. Every other case reverses
  // each 4-byte group, so block bytes 0..7 give iv bytes in the order 3,2,1,0,7,6,5,4.
  const bool littleEndianData = m_format.cipher == CipherKind::Blowfish && m_format.blowfishVariant != 0;
  for (std::size_t i = 0; i < iv.size(); ++i)
    iv[i] = littleEndianData ? block[i] : block[(i & ~std::size_t{3}) + 3 - (i & 3)];
  return iv;
}

// Starts a new stream at this IV: PC1 rekeys with the IV's first 5 bytes, and the block ciphers
// take all 8 bytes as the CBC vector.
void SessionCipher::StartRun(const std::uint8_t* iv) {
  if (m_format.cipher == CipherKind::Pc1) {
    std::copy_n(iv, 5, m_pc1Key.begin());
    m_pc1.SetKey(m_pc1Key);
  } else {
    std::copy_n(iv, 8, m_blocks.CipherIV.begin());
  }
}

void SessionCipher::Decrypt(std::uint8_t* buffer, std::size_t length) {
  switch (m_format.cipher) {
    case CipherKind::Pc1:
      m_pc1.Crypt({buffer, length});
      break;
    case CipherKind::Cast:
      m_blocks.CastDecryptCBC({buffer, length});
      break;
    case CipherKind::Blowfish:
      m_blocks.BlowfishDecryptCBC({buffer, length});
      break;
    case CipherKind::Cascade:
      m_blocks.CascadeDecryptCBC({buffer, length});
      break;
  }
}

}  // namespace tamrel::container
