// SPDX-License-Identifier: GPL-3.0-or-later
// The cipher of an open container, keyed once from the session key: checks the header's
// check value and decrypts local headers and file data, each IV starting a new run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "container/ContainerFormat.h"
#include "crypto/BfCast.h"
#include "crypto/Pc1.h"

namespace tamrel::container {

class SessionCipher {
 public:
  SessionCipher() = default;
  SessionCipher(const SessionCipher&) = default;
  SessionCipher& operator=(const SessionCipher&) = default;
  ~SessionCipher();  // wipes the PC1 key bytes; the cipher objects wipe their own

  // Key bytes of the private-key form from D = SHA-1(password, salt): Blowfish takes D's five
  // 4-byte groups in reverse order.
  void LoadPrivateKeyForm(const FormatInfo& format, const std::array<std::uint8_t, 20>& digest);
  // Key bytes of the public-key form: the 20 session key bytes as they stand.
  void LoadPublicKeyForm(const FormatInfo& format, const std::array<std::uint8_t, 20>& sessionKey);

  // The loaded keys reproduce the header's check value.
  bool CheckValueMatches(const std::array<std::uint8_t, 8>& headerIV, const std::array<std::uint8_t, 2>& check);

  // CAST, Blowfish and the cascade run CBC: a piece can be deciphered knowing only the
  // ciphertext block before it. PC1's keystream must run in order.
  bool IsBlockCipher() const { return m_format.cipher != CipherKind::Pc1; }

  // Block ciphers: the IV that continues a run right after the block whose ciphertext is
  // `block`. The chaining words are kept little-endian whatever the data's word order, so for
  // big-endian data they are the block's words with their bytes turned round.
  std::array<std::uint8_t, 8> ChainAfter(const std::uint8_t* block) const;

  // Starts a run under an 8-byte IV (PC1 uses its first 5 bytes).
  void StartRun(const std::uint8_t* iv);
  // Decrypts in place, continuing the run. Block ciphers leave a tail of length mod 8 as it is.
  void Decrypt(std::uint8_t* buffer, std::size_t length);

 private:
  void LoadKeys(const FormatInfo& format, const std::array<std::uint8_t, 20>& blowfishKey,
                const std::array<std::uint8_t, 20>& keyBytes);

  FormatInfo m_format;
  crypto::BfCast m_blocks;
  crypto::Pc1 m_pc1;
  // `Pc1Key`: a run's IV fills the first 5 bytes, the session key the last 5.
  std::array<std::uint8_t, crypto::Pc1::KeySize> m_pc1Key{};
};

}  // namespace tamrel::container
