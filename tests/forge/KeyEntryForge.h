// SPDX-License-Identifier: GPL-3.0-or-later
// KeyEntryForge: the public-key form's secrets: a recipient or trustee entry hiding bytes under
// a public key (with GMP, independent of the product's arithmetic), and the Shamir sharing
// of the session key among trustees over GF(257).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "keys/PubKeyRecord.h"

namespace tamrel::forge {

// The entry as stored: KeySize, KeyID (little-endian), the n bytes of secret XOR the mask,
// and the ephemeral value g^k mod p in 64 (KeySize + 1) little-endian bytes. k is drawn from
// random in [1, q-1]; the mask is the SHA-1 digest (reversed order) of y^k mod p in the same
// number of little-endian bytes.
std::vector<std::uint8_t> ForgeKeyEntry(const keys::TPubKeyRecord& key, const std::uint8_t* secret, std::size_t n,
                                        std::mt19937_64& random);

// Shares of each secret byte for trustees x = 1..count: a random polynomial of degree
// threshold - 1 (0 for a threshold of 0) with the byte as constant term, evaluated modulo
// 257, re-drawn for that byte until no share is 256. Needs count <= 255.
std::vector<std::array<std::uint8_t, 20>> ShareSecret(const std::array<std::uint8_t, 20>& secret, std::size_t count,
                                                      std::size_t threshold, std::mt19937_64& random);

}  // namespace tamrel::forge
