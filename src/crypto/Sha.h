// SPDX-License-Identifier: GPL-3.0-or-later
// The SHA-1 digest context (FIPS 180-1): one digest in progress per object, with a result
// laid out so that it reads directly as a little-endian 160-bit number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tamrel::crypto {

using ShaDigestBytes = std::array<std::uint8_t, 20>;

// The digest bytes (`ShaDigest`) are H4, H3, H2, H1, H0, each little-endian: the standard
// digest reversed end to end.
class Sha {
 public:
  static constexpr std::size_t DigestSize = 20;

  Sha() { Clear(); }
  ~Sha();  // wipes state
  Sha(const Sha&) = default;
  Sha& operator=(const Sha&) = default;

  // Drops what was fed and starts a new digest (`ShaInit`).
  void Clear();
  // Feeds bytes (`ShaUpdate`); any split of a message gives the same digest as feeding it at once.
  void Update(std::span<const std::uint8_t> bytes);
  // Pads and compresses the last block(s) (`ShaFinal`), returns the digest and starts a new one.
  [[nodiscard]] ShaDigestBytes Final();

  // The digest of one buffer.
  [[nodiscard]] static ShaDigestBytes Digest(std::span<const std::uint8_t> data);

 private:
  void Compress(const std::uint8_t* blocks, std::size_t count);

  std::uint32_t m_h[5]{};
  std::uint8_t m_block[64]{};
  std::size_t m_fill = 0;     // bytes held in m_block, 0..63 between calls
  std::uint32_t m_total = 0;  // bytes fed since Clear, modulo 2^32 (the length field wraps)
};

}  // namespace tamrel::crypto
