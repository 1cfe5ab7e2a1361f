// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-32 register updates: the portable one, sixteen bytes per step, and the choice of kernel.
#include "crypto/Crc.h"

#include "crypto/ByteOrder.h"
#include "crypto/CpuFeatures.h"
#include "crypto/CrcKernels.h"

namespace tamrel::crypto {

namespace {

// Slice k, entry n: the register after the byte n followed by k zero bytes. Sixteen slices
// let one step fold sixteen bytes with independent lookups; the result is the same as
// sixteen byte-wise steps.
using SliceTables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr SliceTables BuildSliceTables() {
  SliceTables slices{};
  slices[0] = CrcTable;
  for (std::size_t k = 1; k < slices.size(); ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t previous = slices[k - 1][n];
      slices[k][n] = (previous >> 8) ^ CrcTable[previous & 0xFFu];
    }
  }
  return slices;
}

constexpr SliceTables kSlices = BuildSliceTables();

// The four bytes of a word that are followed by `after` more bytes of the step.
inline std::uint32_t Fold(std::uint32_t word, std::size_t after) {
  return kSlices[after + 3][word & 0xFFu] ^ kSlices[after + 2][(word >> 8) & 0xFFu] ^
         kSlices[after + 1][(word >> 16) & 0xFFu] ^ kSlices[after][word >> 24];
}

using UpdateFunction = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

UpdateFunction ChooseUpdate() {
#ifdef TAMREL_HAVE_CRC_FOLDING
  if (ActiveCpuFeatures().pclmul) return CrcUpdateFolding;
#endif
  return CrcUpdatePortable;
}

}  // namespace

std::uint32_t CrcUpdatePortable(std::uint32_t crc, const std::uint8_t* data, std::size_t length) {
  for (; length >= 16; length -= 16, data += 16) {
    const std::uint32_t w0 = crc ^ Load32Le(data);
    const std::uint32_t w1 = Load32Le(data + 4);
    const std::uint32_t w2 = Load32Le(data + 8);
    const std::uint32_t w3 = Load32Le(data + 12);
    crc = Fold(w0, 12) ^ Fold(w1, 8) ^ Fold(w2, 4) ^ Fold(w3, 0);
  }
  for (; length > 0; --length, ++data) crc = (crc >> 8) ^ CrcTable[(crc ^ *data) & 0xFFu];
  return crc;
}

void Crc::Update(std::span<const std::uint8_t> data) {
  static const UpdateFunction update = ChooseUpdate();
  if (!data.empty()) m_register = update(m_register, data.data(), data.size());
}

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  Crc crc;
  crc.Update(data);
  return crc.Value();
}

}  // namespace tamrel::crypto
