// SPDX-License-Identifier: GPL-3.0-or-later
// The CBC state of one run of the block ciphers: the keys, a Blowfish and a CAST-128 key
// schedule, the chaining value `CipherIV`, and the CBC operations of Blowfish, CAST-128 and
// their cascade over buffers, in place.
//
// A run: set the Blowfish and/or CAST-128 key (`BlowfishInit`, `CastInit`), copy the 8
// initialisation bytes into `CipherIV`, then call one CBC operation per buffer in data order. Each operation
// processes length / 8 whole blocks; the tail of length % 8 bytes is left alone and does not
// touch `CipherIV`, so a run over several buffers (multiples of 8) equals one call over all.
//
// `CipherIV` holds the chaining words IV0 (bytes 0..3) and IV1 (bytes 4..7) little-endian in
// every mode, also where the data words are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "crypto/Blowfish.h"
#include "crypto/Cast.h"

namespace tamrel::crypto {

class BfCast {
 public:
  std::array<std::uint8_t, 8> CipherIV{};

  BfCast() = default;
  BfCast(const BfCast&) = default;
  BfCast& operator=(const BfCast&) = default;
  ~BfCast();

  // Key schedules from `BlowfishKey` and `CastKey`; each stays valid until it is set again.
  void SetBlowfishKey(std::span<const std::uint8_t, Blowfish::KeySize> key, std::uint8_t variant);
  void SetCastKey(std::span<const std::uint8_t, Cast::KeySize> key);

  // Blowfish data words are big-endian for the standard tables (variant 0) and little-endian
  // for the generated ones, as the variant given to `SetBlowfishKey` says.
  void BlowfishEncryptCBC(std::span<std::uint8_t> buffer);
  void BlowfishDecryptCBC(std::span<std::uint8_t> buffer);

  // Big-endian data words.
  void CastEncryptCBC(std::span<std::uint8_t> buffer);
  void CastDecryptCBC(std::span<std::uint8_t> buffer);

  // Blowfish then CAST-128 per block (decryption: CAST-128 then Blowfish); big-endian data words.
  void CascadeEncryptCBC(std::span<std::uint8_t> buffer);
  void CascadeDecryptCBC(std::span<std::uint8_t> buffer);

 private:
  Blowfish m_blowfish;
  Cast m_cast;
  std::uint8_t m_blowfishVariant = BlowfishStandardTables;
};

}  // namespace tamrel::crypto
