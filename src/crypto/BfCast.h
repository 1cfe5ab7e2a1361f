// SPDX-License-Identifier: GPL-3.0-or-later
// The CBC state of one run of the block ciphers: the keys, a Blowfish and a CAST-128 key
// schedule, the chaining value `CipherIV`, and the CBC operations of Blowfish, CAST-128 and
// their cascade over buffers, in place.
//
// A run: store the key bytes, call `BlowfishInit` and/or `CastInit`, copy the 8 initialisation
// bytes into `CipherIV`, then call one CBC operation per buffer in data order. Each operation
// processes length / 8 whole blocks; the tail of length % 8 bytes is left alone and does not
// touch `CipherIV`, so a run over several buffers (multiples of 8) equals one call over all.
//
// `CipherIV` holds the chaining words IV0 (bytes 0..3) and IV1 (bytes 4..7) little-endian in
// every mode, also where the data words are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/Blowfish.h"
#include "crypto/Cast.h"

namespace tamrel::crypto {

class BfCast {
 public:
  std::array<std::uint8_t, 8> CipherIV{};
  std::array<std::uint8_t, Blowfish::KeySize> BlowfishKey{};
  std::array<std::uint8_t, Cast::KeySize> CastKey{};

  BfCast() = default;
  BfCast(const BfCast&) = default;
  BfCast& operator=(const BfCast&) = default;
  ~BfCast();

  // Key schedules from `BlowfishKey` and `CastKey`; they stay valid until the next call.
  void BlowfishInit(std::uint8_t variant);
  void CastInit();

  // Blowfish data words are big-endian for the standard tables (variant 0) and little-endian
  // for the generated ones; pass the variant given to `BlowfishInit`.
  void BlowfishEncryptCBC(std::uint8_t variant, std::size_t length, std::uint8_t* buffer);
  void BlowfishDecryptCBC(std::uint8_t variant, std::size_t length, std::uint8_t* buffer);

  // Big-endian data words.
  void CastEncryptCBC(std::size_t length, std::uint8_t* buffer);
  void CastDecryptCBC(std::size_t length, std::uint8_t* buffer);

  // Blowfish then CAST-128 per block (decryption: CAST-128 then Blowfish); big-endian data words.
  void CascadeEncryptCBC(std::size_t length, std::uint8_t* buffer);
  void CascadeDecryptCBC(std::size_t length, std::uint8_t* buffer);

 private:
  Blowfish m_blowfish;
  Cast m_cast;
};

}  // namespace tamrel::crypto
