// SPDX-License-Identifier: GPL-3.0-or-later
// The CRC-32 checksum of IEEE 802.3 (reflected polynomial 0xEDB88320): its lookup table,
// the running register and the full checksum of one buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamrel::crypto {

constexpr std::array<std::uint32_t, 256> BuildCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t value = n;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[n] = value;
  }
  return table;
}

// Entry n: the register after running the byte n through it from zero.
inline constexpr std::array<std::uint32_t, 256> CrcTable = BuildCrcTable();

// The register only. Callers set CrcValue to 0xFFFFFFFF, call CrcUpdate once per buffer in
// the order of the data, then complement CrcValue.
class Crc {
 public:
  std::uint32_t CrcValue = 0;

  // For each byte b: CrcValue = (CrcValue >> 8) ^ CrcTable[(CrcValue ^ b) & 0xFF].
  void CrcUpdate(const std::uint8_t* data, std::size_t length);
};

// The finished checksum of one buffer: preset, update, complement.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length);

}  // namespace tamrel::crypto
