// SPDX-License-Identifier: GPL-3.0-or-later
// The CRC-32 checksum of IEEE 802.3 (reflected polynomial 0xEDB88320): its lookup table,
// the running register and the full checksum of one buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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

// A running checksum: the register (`CrcValue`) starts preset to all ones, takes the data
// in order, and reads out complemented.
class Crc {
 public:
  Crc() = default;
  // Goes on from the checksum of earlier data, as zlib's crc32(start, ...) does.
  explicit Crc(std::uint32_t checksumSoFar) : m_register(~checksumSoFar) {}

  // For each byte b: register = (register >> 8) ^ CrcTable[(register ^ b) & 0xFF] (`CrcUpdate`).
  void Update(std::span<const std::uint8_t> data);
  // The checksum of everything fed so far; feeding may go on.
  [[nodiscard]] std::uint32_t Value() const { return ~m_register; }

 private:
  std::uint32_t m_register = 0xFFFFFFFFu;
};

// The checksum of one buffer.
[[nodiscard]] std::uint32_t Crc32(std::span<const std::uint8_t> data);

}  // namespace tamrel::crypto
