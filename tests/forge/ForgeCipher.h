// SPDX-License-Identifier: GPL-3.0-or-later
// ForgeCipher: the encrypting side of a container's cipher: the key bytes each format code
// takes from the session key, the check value, and encryption runs under an IV.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/BfCast.h"
#include "crypto/Pc1.h"

namespace tamrel::forge {

using SessionKey = std::array<std::uint8_t, 20>;
using Iv = std::array<std::uint8_t, 8>;

class ForgeCipher {
 public:
  // Keys the cipher of formatCode (3..12) from the session key the way the reader does for
  // that header form: the private-key form reverses the Blowfish key's 4-byte groups.
  ForgeCipher(std::uint8_t formatCode, const SessionKey& sessionKey);
  ~ForgeCipher();
  ForgeCipher(const ForgeCipher&) = delete;
  ForgeCipher& operator=(const ForgeCipher&) = delete;

  // Session key bytes a recipient or trustee field carries: 5, 16 or 20.
  static std::size_t KeyBytes(std::uint8_t formatCode);

  // The two check value bytes c0, c1 for the header IV.
  std::array<std::uint8_t, 2> CheckValue(const Iv& headerIv);

  // Starts a run under iv; Encrypt then continues it over consecutive pieces. Block ciphers
  // need lengths that are multiples of 8.
  void Start(const Iv& iv);
  void Encrypt(std::uint8_t* data, std::size_t length);
  bool IsBlockCipher() const { return m_kind != Kind::Pc1; }

 private:
  enum class Kind {
    Pc1,
    Cast,
    Blowfish,
    Cascade,
  };

  Kind m_kind;
  std::uint8_t m_variant;  // Blowfish tables: generated for codes 3 and 4
  std::array<std::uint8_t, 5> m_pc1Key{};
  crypto::Pc1 m_pc1;
  crypto::BfCast m_bfCast;
};

}  // namespace tamrel::forge
