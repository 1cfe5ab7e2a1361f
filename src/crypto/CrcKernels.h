// SPDX-License-Identifier: GPL-3.0-or-later
// The CRC-32 register update in its portable form (slicing by 16) and, on x86, by carry-less
// multiplication folding; `Crc` picks one at run time. Each returns the register after the
// bytes, from the register before them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamrel::crypto {

std::uint32_t CrcUpdatePortable(std::uint32_t crc, const std::uint8_t* data, std::size_t length);

#if defined(__x86_64__) || defined(__i386__)
#define TAMREL_HAVE_CRC_FOLDING 1
// Needs CpuFeatures::pclmul.
std::uint32_t CrcUpdateFolding(std::uint32_t crc, const std::uint8_t* data, std::size_t length);
#endif

}  // namespace tamrel::crypto
