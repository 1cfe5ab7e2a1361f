// SPDX-License-Identifier: GPL-3.0-or-later
// The SHA-1 digest context (FIPS 180-1): one digest in progress per object, with a result
// laid out so that it reads directly as a little-endian 160-bit number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamrel::crypto {

using ShaDigestBytes = std::array<std::uint8_t, 20>;

class Sha {
 public:
  Sha() { ShaInit(); }
  ~Sha();  // wipes state
  Sha(const Sha&) = default;
  Sha& operator=(const Sha&) = default;

  // Starts a digest: chaining words to their initial values, counts and ShaDigest to zero.
  void ShaInit();
  // Feeds bytes; any split of a message gives the same digest as feeding it at once.
  void ShaUpdate(const std::uint8_t* data, std::size_t length);
  // Pads, compresses the last block(s) and writes ShaDigest. Does not reset; the next
  // digest begins with ShaInit.
  void ShaFinal();

  // H4, H3, H2, H1, H0, each little-endian: the standard digest reversed end to end.
  ShaDigestBytes ShaDigest{};

  static ShaDigestBytes Digest(const std::uint8_t* data, std::size_t length);  // init+update+final

 private:
  void Compress(const std::uint8_t* blocks, std::size_t count);

  std::uint32_t m_h[5]{};
  std::uint8_t m_block[64]{};
  std::size_t m_fill = 0;     // bytes held in m_block, 0..63 between calls
  std::uint32_t m_total = 0;  // bytes fed since ShaInit, modulo 2^32 (the length field wraps)
};

}  // namespace tamrel::crypto
