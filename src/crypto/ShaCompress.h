// SPDX-License-Identifier: GPL-3.0-or-later
// The SHA-1 compression function in its portable form and, on x86, with the SHA extensions;
// `Sha` picks one at run time. Each updates H0..H4 over `count` whole 64-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamrel::crypto {

void ShaCompressPortable(std::uint32_t h[5], const std::uint8_t* blocks, std::size_t count);

#if defined(__x86_64__) || defined(__i386__)
#define TAMREL_HAVE_SHA_EXTENSIONS 1
// Needs CpuFeatures::sha.
void ShaCompressShaExtensions(std::uint32_t h[5], const std::uint8_t* blocks, std::size_t count);
#endif

}  // namespace tamrel::crypto
