// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only signer: the value pair r, s for a digest with a forged key's private exponent
// (GMP arithmetic, independent of the product's), data lines, signature blocks, clear-signed
// texts and detached signatures. The product itself never signs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/Sha.h"
#include "forge/KeyForge.h"

namespace tamrel::forge {

// r and s, 20 bytes each, least significant byte first.
struct SignaturePair {
  std::array<std::uint8_t, 20> r{};
  std::array<std::uint8_t, 20> s{};
};

// k drawn from the seed in 1..Q-1; r = (G^k mod P) mod Q, s = (k - x·r·H) mod Q, where H is
// the digest read as a 160-bit number (ShaDigest order is little-endian).
SignaturePair SignDigest(const ForgedKey& key, const crypto::ShaDigestBytes& digest, std::uint64_t seed);
// The same over SHA-1 of the bytes.
SignaturePair SignBytes(const ForgedKey& key, std::string_view bytes, std::uint64_t seed);

// The 56-character data line: r then s radix-64 encoded, the 14th group padded with zeros.
std::string DataLine(const SignaturePair& pair);

// Signature header for the key ID string, data line, end line.
std::vector<std::string> SignatureBlockLines(const std::string& keyIdString, const SignaturePair& pair);

// Message header, the lines, the block over each line followed by CR LF. The lines must be
// the wrapped lines the reader will see (no trailing blanks, at most 80 characters).
std::vector<std::string> ClearSign(const ForgedKey& key, const std::vector<std::string>& lines, std::uint64_t seed);

// The block alone, over the document's bytes.
std::vector<std::string> DetachedSignature(const ForgedKey& key, std::string_view document, std::uint64_t seed);

// Each line followed by the line end.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n");

}  // namespace tamrel::forge
